#include "schematic/files/lvs_netlisting.h"

#include <utility>

#include "foundation/encoding.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/lvs_netlist_file.h"
#include "schematic/files/sheet_files.h"

namespace orvane {

std::string LvsNetlistPathOf(std::string_view schematicPath, LvsFlavour flavour) {
  return ReplaceExtension(schematicPath, "") + std::string(LvsNetlistExtension(flavour));
}

Status WriteLvsNetlistFile(SchematicSheet& sheet, LvsFlavour flavour, NetlistContext context,
                           const std::string& outputPath) {
  if (IsSameFile(sheet.path, outputPath)) {
    return Status::Failure(Format("Trouble creating netlist file \"%s\"", outputPath));
  }
  // The header templates: in the project's library folder, else in the schematic's.
  const std::string& projectLibrary = LiveDesignProject().libraryFolder;
  const std::string templateFolder = !projectLibrary.empty() ? projectLibrary : JoinPath(context.folder, "lib");
  const std::string head = LvsNetlistPreamble(flavour, sheet.path, ReplaceExtension(outputPath, ""), templateFolder);
  context.lvs = LvsLineOptions{.flavour = flavour};
  const SheetFiles files(sheet, std::move(context));
  const std::optional<std::string> body = NetlistHierarchy(sheet, files.Context());
  if (const Status distinct = files.CheckNotRead(outputPath); !distinct) return distinct;
  if (!body) {
    // A netlist of an earlier state of the schematic would be checked by mistake. The netlister has told why.
    RemoveFile(outputPath);
    return Status::Failure({});
  }
  // The file is made whole before it is written, so that a failed write leaves the one before.
  std::string bytes = EncodeText(head + *body, TextEncoding::kWindows1252);
  if (flavour == LvsFlavour::kAssura) bytes = FixUpAssuraNetlist(std::move(bytes));
  return SaveFile(outputPath, WrapNetlistText(bytes, kLvsLineWidth));
}

}  // namespace orvane
