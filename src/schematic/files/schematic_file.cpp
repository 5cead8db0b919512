#include "schematic/files/schematic_file.h"

#include <cstdlib>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/library_cipher.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/process.h"
#include "schematic/files/kvd_binary_schematic.h"
#include "schematic/files/kvd_environment.h"
#include "schematic/files/kvd_symbol_library.h"
#include "schematic/files/kvd_text_schematic.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/symbol_library.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// The environment of the converter: exactly the design environment's folders, and the system's where it has them.
std::optional<std::vector<std::string>> ConverterEnvironment(const KvdEnvironment& environment) {
  if (environment.root.empty() || environment.temporaryFolder.empty()) return std::nullopt;
  std::vector<std::string> variables{"KVD_ROOT=" + environment.root, "TEMP=" + environment.temporaryFolder,
                                     "TMP=" + environment.temporaryFolder};
  for (const char* name : {"WINDIR", "SYSTEMROOT"}) {
    if (const char* value = std::getenv(name); value && DirectoryExists(value)) {
      variables.push_back(Format("%s=%s", name, value));
    }
  }
  return variables;
}

// The design environment's converter turns a copy of the binary schematic into a text schematic of ours beside it.
std::optional<SchematicSheet> ConvertBinarySchematic(const std::string& path, std::string_view folder) {
  const KvdEnvironment& environment = LiveKvdEnvironment();
  const std::optional<std::string> work = MakePrivateFolder({}, "kvd");
  if (!work) {
    MsgBoxF("Trouble reading %s\n\nNo temporary folder could be made for its conversion.", path);
    return std::nullopt;
  }
  const std::string input = JoinPath(*work, "KVD_TMP.SCH");
  const std::string output = JoinPath(*work, "KVD_TMP.ASC");
  std::optional<SchematicSheet> sheet;
  if (const Status copied = CopyWholeFile(path, input); !copied) {
    MsgBoxF("Could not create file \"%s\"\n\n%s", input, copied.Message());
  } else {
    RunProgramAndWait({.program = environment.converter,
                       .arguments = {input},
                       .environment = ConverterEnvironment(environment),
                       .folder = *work});
    if (FileExists(output)) {
      sheet = ReadSchematic(output, folder.empty() ? StripFileName(AbsolutePath(path)) : folder);
    } else {
      MsgBoxF("Trouble reading %s", path);
    }
  }
  RemoveFolderTree(*work);
  if (sheet) sheet->path = path;
  return sheet;
}

// The three forms of the design environment's schematics: text, and binary read here or by its converter.
std::optional<SchematicSheet> LoadDesignEnvironmentSchematic(const std::string& path, std::string_view folder) {
  const std::string searched = folder.empty() ? StripFileName(AbsolutePath(path)) : std::string(folder);
  const std::optional<int> version = ReadKvdVersionLine(path);
  if (!version) {
    MsgBoxF("Trouble reading %s\n\nThe version on its first line is out of range.", path);
    return std::nullopt;
  }
  if (*version != 0) return ImportSlbLibrary(searched, path);
  const KvdEnvironment& environment = LiveKvdEnvironment();
  if (LiveSettings().binarySchematicInternal || environment.converter.empty() || !FileExists(environment.converter)) {
    return LoadKvdBinarySchematic(path, searched);
  }
  return ConvertBinarySchematic(path, folder);
}

}  // namespace

KvdEnvironment& LiveKvdEnvironment() {
  static KvdEnvironment environment;
  return environment;
}

std::optional<SchematicSheet> ReadSchematic(const std::string& path, std::string_view folder, DamagedSheets damaged) {
  const std::optional<DecodedText> file = ReadTextFile(path);
  if (!file) {
    MsgBoxF("Schematic not found: \"%s\"", path);
    return std::nullopt;
  }
  // A version line that gives no version is the design environment's all the same, and is reported there.
  if (HasExtension(path, kBinarySchematicExtension) || ParseKvdVersionLine(file->text) != std::optional(0)) {
    return LoadDesignEnvironmentSchematic(path, folder);
  }
  if (IsEncryptedLibrary(path)) {
    MsgBoxF("Trouble reading %s\n\nIt is an enciphered library.", path);
    return std::nullopt;
  }
  std::optional<SchematicSheet> sheet =
      ParseAscText(file->text, folder.empty() ? StripFileName(AbsolutePath(path)) : folder, path, damaged);
  if (sheet) {
    sheet->path = path;
    sheet->encoding = file->encoding;
  }
  return sheet;
}

// An instance whose symbol was not found is written as it was read, so the save loses nothing and needs no warning.
bool WriteSchematic(const SchematicSheet& sheet, const std::string& path) {
  const Status saved = SaveTextFile(path, FormatAscText(sheet), sheet.encoding);
  if (saved) return true;
  const bool isProtected = FileExists(path) && !OpenFileExpanded(path, "r+");
  MsgBoxF("Trouble writing schematic \"%s\"\n\n%s", path,
          isProtected ? "The file is write protected." : saved.Message());
  return false;
}

}  // namespace orvane
