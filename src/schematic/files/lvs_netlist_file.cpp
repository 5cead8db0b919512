/*
 * Builds the head of the netlist text and reworks the finished text for the checker.
 * LvsNetlistPreamble touches the disk: it may copy a header template beside the output before it
 * reads the header back. The other two public functions only transform text, head and body
 * together, and WrapNetlistText hands each trimmed line to WrapLine.
 */
#include "schematic/files/lvs_netlist_file.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "foundation/clock.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr std::string_view kWrapSeparators = " \t()=,{}";

std::string_view HeaderExtension(LvsFlavour flavour) { return flavour == LvsFlavour::kAssura ? ".alvh" : ".lvh"; }

std::optional<std::string> FindHeaderTemplate(LvsFlavour flavour, std::string_view templateFolder) {
  const std::string folder = JoinPath(templateFolder, flavour == LvsFlavour::kAssura ? "assura" : "dracula");
  for (const FolderEntry& entry : ListFolder(folder)) {
    if (!entry.isFolder && HasExtension(entry.name, HeaderExtension(flavour))) return JoinPath(folder, entry.name);
  }
  return std::nullopt;
}

// `width` must be at least 3, or the unsigned `width - 3` wraps around. At 126, a line of up to
// 123 characters passes unchanged. A longer one is cut after a separator at index 123 or before,
// so a piece has at most 124 characters, or 126 with its "+ ".
void WrapLine(std::string_view line, std::size_t width, std::string& out) {
  if (line.starts_with('*')) {
    out.append(line.size() + 2 >= width ? line.substr(0, width - 3) : line).append("\n");
    return;
  }
  while (line.size() + 2 >= width) {
    const std::size_t cut = line.find_last_of(kWrapSeparators, width - 3);
    // With no separator in reach, or only one at the very start, the rest is written whole rather
    // than split inside a name or number.
    if (cut == std::string_view::npos || cut == 0) break;
    out.append(line.substr(0, cut + 1)).append("\n+ ");
    line.remove_prefix(cut + 1);
  }
  out.append(line).append("\n");
}

}  // namespace

std::string_view LvsNetlistExtension(LvsFlavour flavour) { return flavour == LvsFlavour::kZrt ? ".zrt" : ".lvs"; }

std::string LvsNetlistPreamble(LvsFlavour flavour, std::string_view sheetPath, std::string_view basePath,
                               std::string_view templateFolder) {
  const char* title = flavour == LvsFlavour::kZrt      ? "* Orvane ZRT netlist %s\n"
                      : flavour == LvsFlavour::kAssura ? "* Orvane Assura netlist %s\n"
                                                       : "* Orvane LVS netlist %s\n";
  std::string out = Format(title, sheetPath) + Format("* %s\n\n", GetDateString());

  const std::string headerPath = std::string(basePath) + std::string(HeaderExtension(flavour));
  if (!FileExists(headerPath)) {
    // This comes before the ZRT return, so that flavour also gets a header file on disk, though
    // its text takes nothing from it.
    if (const std::optional<std::string> found = FindHeaderTemplate(flavour, templateFolder)) {
      if (const Status copied = CopyWholeFile(*found, headerPath); !copied) MsgBoxF("%s", copied.Message());
    }
  }
  if (flavour == LvsFlavour::kZrt) return out;
  const std::optional<std::string> header = FileExists(headerPath) ? ReadFileBytes(headerPath) : std::nullopt;
  if (!header) {
    MsgBoxF("Trouble finding header file for %s LVS\n", flavour == LvsFlavour::kAssura ? "Assura" : "Dracula");
    return out;
  }
  // Copied byte for byte: a header without a final line end runs into the global-net line.
  return out + *header + "**.GLOBAL GND VCC\n***\n";
}

std::string FixUpAssuraNetlist(std::string netlist) {
  std::ranges::replace(netlist, '{', '(');
  // One character replaces one, and both kinds of bracket are wrap separators, so the fix-up does
  // not move the places where lines break.
  std::ranges::replace(netlist, '}', ')');
  return netlist;
}

std::string WrapNetlistText(std::string_view text, std::size_t width) {
  std::string out;
  out.reserve(text.size() + text.size() / width * 3);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    WrapLine(TrimBlanks(text.substr(0, end)), width, out);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return out;
}

}  // namespace orvane
