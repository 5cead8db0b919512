/*
 * Collects the paths a netlist is built from and refuses an output path that matches one of them.
 * SheetFiles wraps the context's findOpenSheet callback, so each block sheet is noted when the
 * netlister asks for it; symbol paths come from the shared cache. The check is therefore complete
 * only after netlisting has finished.
 */
#include "schematic/files/sheet_files.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/files/symbol_cache.h"

namespace orvane {
namespace {

// The file that an include statement names, as the reader takes it: the rest of the line, without its quotes.
std::string_view IncludedName(std::string_view line) {
  // Both ".inc" and ".include" pass, as the command need only begin with ".inc". For `.include "a
  // b.net"` the result is `a b.net`; blanks inside the name survive, and quotes go only when both
  // ends have the same one. An empty result means no include.
  line = TrimLeft(line);
  const std::string_view command = line.substr(0, line.find_first_of(" \t"));
  if (!IsPrefixNoCase(".inc", command)) return {};
  std::string_view name = TrimBlanks(line.substr(command.size()));
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
    name = name.substr(1, name.size() - 2);
  }
  return name;
}

}  // namespace

SheetFiles::SheetFiles(const SchematicSheet& sheet, NetlistContext context) : context_(std::move(context)) {
  // A sheet that was never saved has no file.
  if (!sheet.path.empty()) sheets_.push_back(sheet.path);
  // The old callback is moved into the lambda before the member is overwritten, so calls still
  // reach it. The lambda holds `this`, which is why the class cannot be copied. The path is noted
  // even when no open sheet is found.
  context_.findOpenSheet = [this, findOpen = std::move(context_.findOpenSheet)](const std::string& path) {
    sheets_.push_back(path);
    return findOpen ? findOpen(path) : nullptr;
  };
}

std::vector<std::string> SheetFiles::Paths() const {
  std::vector<std::string> paths = sheets_;
  std::ranges::move(Symbols().Paths(), std::back_inserter(paths));
  return paths;
}

Status SheetFiles::CheckNotRead(const std::string& outputPath) const { return CheckNetlistOutput(outputPath, Paths()); }

Status CheckNetlistOutput(const std::string& outputPath, std::span<const std::string> madeFrom,
                          std::string_view netlist) {
  if (const std::optional<std::string> read = FindSameFile(outputPath, madeFrom)) {
    return Status::Failure(
        Format("The netlist \"%s\" would overwrite \"%s\", which the schematic reads", outputPath, *read));
  }
  // An include with a relative name is resolved against the folder of the output, not the current
  // one.
  const std::string folder = StripFileName(AbsolutePath(outputPath));
  for (const std::string_view line : SplitLines(netlist)) {
    const std::string_view name = IncludedName(line);
    if (name.empty() || !IsSameFile(AbsolutePath(ExpandEnvVars(name), folder), outputPath)) continue;
    return Status::Failure(
        Format("The netlist \"%s\" would overwrite \"%s\", which the schematic includes", outputPath, name));
  }
  return Status::Ok();
}

}  // namespace orvane
