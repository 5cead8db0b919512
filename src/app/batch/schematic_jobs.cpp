/*
 * Turns a schematic into a netlist, a PCB netlist or a subcircuit file. NetlistToFile is the path
 * shared by the first and the last: it reads the sheet, runs the netlister it was given, makes
 * sure that the output is none of the files read, and only then writes or removes it. The PCB job
 * keeps the same order on its own, since its export can give more than one file. A failure with an
 * empty message was already explained by the netlister, the exporter or the writer, and is passed
 * on as it is.
 */
#include "app/batch/schematic_jobs.h"

#include <functional>
#include <vector>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"
#include "schematic/files/sheet_files.h"
#include "schematic/pcb/pcb_netlist.h"
#include "settings/settings.h"

namespace orvane {
namespace {

using Netlister = std::function<std::optional<std::string>(SchematicSheet&, const NetlistContext&)>;

// `sheet` holds a value whenever this succeeds, so callers use it without a test.
Status ReadSchematicOfJob(const std::string& schematicPath, std::optional<SchematicSheet>& sheet) {
  if (!FileExists(schematicPath)) return Status::Failure(Format("Trouble reading file \"%s\"", schematicPath));
  sheet = ReadSchematic(AbsolutePath(schematicPath), {}, DamagedSheets::kRefused);
  if (!sheet) return Status::Failure(Format("Trouble reading schematic \"%s\"", schematicPath));
  return Status::Ok();
}

Status NetlistToFile(const std::string& schematicPath, const std::string& outputPath, const Netlister& netlister,
                     bool* netlisterFailed = nullptr, std::vector<std::string>* filesRead = nullptr) {
  std::optional<SchematicSheet> sheet;
  if (const Status read = ReadSchematicOfJob(schematicPath, sheet); !read) return read;

  // A schematic that is itself named "amp.net" would have its own path as output; it is refused
  // before any netlisting.
  if (IsSameFile(schematicPath, outputPath)) {
    return Status::Failure(Format("Trouble creating netlist file \"%s\"", outputPath));
  }
  const SheetFiles files(*sheet, JobNetlistContext(StripFileName(sheet->path)));
  const std::optional<std::string> netlist = netlister(*sheet, files.Context());
  // Set as soon as the netlister has answered, so that a refusal by the next check does not hide
  // it. When the sheet cannot be read it is left alone, so the caller has to start it at false.
  if (netlisterFailed) *netlisterFailed = !netlist;
  // The files are gathered while the netlister works through the context, so they can be asked for
  // only after it has run.
  const std::vector<std::string> read = files.Paths();
  // This has to come before both the removal and the save below, either of which could otherwise
  // hit a sheet or symbol that the netlist was made from. It therefore runs without a netlist too.
  if (const Status distinct = CheckNetlistOutput(outputPath, read, netlist.value_or("")); !distinct) return distinct;
  // Filled even when the netlister gave nothing, so the caller still learns which files were
  // involved.
  if (filesRead) *filesRead = read;
  if (!netlist) {
    // A netlist of an earlier state of the schematic would be run by mistake. The netlister has told why.
    RemoveFile(outputPath);
    return Status::Failure({});
  }
  // A failed write leaves the file as it was.
  if (const Status saved = SaveTextFile(outputPath, *netlist); !saved) {
    return Status::Failure(Format("Trouble creating netlist file \"%s\"\n\n%s", outputPath, saved.Message()));
  }
  return Status::Ok();
}

}  // namespace

NetlistContext JobNetlistContext(std::string folder) {
  return {.folder = std::move(folder), .requireAllSymbols = true, .damagedSheets = DamagedSheets::kRefused};
}

std::string NetlistPathOfSchematic(const std::string& schematicPath) { return ReplaceExtension(schematicPath, ".net"); }

Status WriteNetlistOfSchematic(const std::string& schematicPath, bool* netlisterFailed,
                               std::vector<std::string>* filesRead) {
  return NetlistToFile(schematicPath, NetlistPathOfSchematic(schematicPath), NetlistHierarchy, netlisterFailed,
                       filesRead);
}

Status WritePcbNetlistOfSchematic(const std::string& schematicPath, const Settings& settings) {
  std::optional<SchematicSheet> sheet;
  if (const Status read = ReadSchematicOfJob(schematicPath, sheet); !read) return read;
  const PcbFormatInfo* chosen = FindPcbFormat(settings.defaultPcbNetlistFormat);
  // A setting that names no known format falls back to the default and does not fail the job.
  const PcbFormat format = chosen ? chosen->format : kDefaultPcbFormat;
  const SheetFiles files(*sheet, JobNetlistContext(StripFileName(sheet->path)));
  const std::optional<std::vector<std::string>> lines = ExportPcbNetlist(*sheet, format, files.Context());
  // The exporter has told why.
  if (!lines) return Status::Failure({});
  const std::string outputPath = NetlistPathOfSchematic(sheet->path);
  if (IsSameFile(sheet->path, outputPath)) return Status::Failure(Format("Trouble writing file: \"%s\"", outputPath));
  // Every file of the export is checked before the first is written, so a clash with a file that
  // was read leaves all of them unwritten.
  for (const std::string& path : PcbNetlistFiles(*lines, outputPath)) {
    if (const Status distinct = files.CheckNotRead(path); !distinct) return distinct;
  }
  return WritePcbNetlistFiles(*lines, outputPath) ? Status::Ok() : Status::Failure({});
}

Status WriteSubcircuitFile(const std::string& schematicPath) {
  const std::string path = ReplaceExtension(schematicPath, ".sub");
  // Read before the export overwrites it: these bytes later show whether the library's file is the
  // copy of an earlier export.
  const std::optional<std::string> earlier = FileExists(path) ? ReadFileBytes(path) : std::nullopt;
  const Status written = NetlistToFile(schematicPath, path, [&](SchematicSheet& sheet, const NetlistContext& context) {
    // The subcircuit is named after the schematic: "amp.sch" gives the name "amp" and the file
    // "amp.sub".
    return NetlistSubcircuitFile(sheet, FileStemOf(schematicPath), context);
  });
  if (!written) return written;
  // A file of that name in the library that this export did not put there, as the stock library of the op-amps, is
  // kept beside it: the schematic takes its place, but does not take it from the user for good.
  const std::string library = WritableLibraryPath(JoinPath("sub", FileNameOf(path)));
  const std::optional<std::string> replaced = FileExists(library) ? ReadFileBytes(library) : std::nullopt;
  // With A exported earlier and B now, a library file A equals `earlier` and is simply replaced,
  // and a B needs no keeping. A file S that matches neither is backed up. Without an earlier .sub
  // file `earlier` is empty and differs from any content, so only a match with the new file avoids
  // the backup.
  if (replaced && replaced != earlier && replaced != ReadFileBytes(path)) {
    // A failed backup ends the job before the copy, so the library's file is not lost; the .sub
    // file beside the schematic is already written by then.
    if (const Status kept = BackUpFile(library); !kept) {
      return Status::Failure(Format("Trouble backing up \"%s\" as \"%s%s\": it was left as it was.\n\n%s", library,
                                    library, kBackupSuffix, kept.Message()));
    }
    ShowMessage({.text = Format("The subcircuit replaces \"%s\" in the library; the file that was there is kept as "
                                "\"%s%s\".",
                                library, library, kBackupSuffix),
                 .kind = MessageKind::kInformation});
  }
  return CopyWholeFile(path, library);
}

}  // namespace orvane
