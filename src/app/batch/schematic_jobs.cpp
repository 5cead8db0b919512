#include "app/batch/schematic_jobs.h"

#include <functional>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"

namespace orvane {
namespace {

using Netlister = std::function<std::optional<std::string>(SchematicSheet&, const NetlistContext&)>;

Status NetlistToFile(const std::string& schematicPath, const std::string& outputPath, const Netlister& netlister,
                     bool* netlisterFailed = nullptr) {
  if (!FileExists(schematicPath)) return Status::Failure(Format("Trouble reading file \"%s\"", schematicPath));
  std::optional<SchematicSheet> sheet = ReadSchematic(AbsolutePath(schematicPath));
  if (!sheet) return Status::Failure(Format("Trouble reading schematic \"%s\"", schematicPath));

  const std::optional<std::string> netlist =
      netlister(*sheet, {.folder = StripFileName(sheet->path), .requireAllSymbols = true});
  if (netlisterFailed) *netlisterFailed = !netlist;
  if (netlist && !IsSameFile(schematicPath, outputPath) && SaveTextFile(outputPath, *netlist)) return Status::Ok();
  return Status::Failure(Format("Trouble creating netlist file \"%s\"", outputPath));
}

}  // namespace

std::string NetlistPathOfSchematic(const std::string& schematicPath) { return ReplaceExtension(schematicPath, ".net"); }

Status WriteNetlistOfSchematic(const std::string& schematicPath, bool* netlisterFailed) {
  return NetlistToFile(schematicPath, NetlistPathOfSchematic(schematicPath), NetlistHierarchy, netlisterFailed);
}

Status WriteSubcircuitFile(const std::string& schematicPath) {
  const std::string path = ReplaceExtension(schematicPath, ".sub");
  const Status written = NetlistToFile(schematicPath, path, [&](SchematicSheet& sheet, const NetlistContext& context) {
    return NetlistSubcircuitFile(sheet, FileStemOf(schematicPath), context);
  });
  return written ? CopyWholeFile(path, WritableLibraryPath(JoinPath("sub", FileNameOf(path)))) : written;
}

}  // namespace orvane
