#include "schematic/files/schematic_file.h"

#include "foundation/files.h"
#include "foundation/library_cipher.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/symbol_library.h"

namespace orvane {

std::optional<SchematicSheet> ReadSchematic(const std::string& path, std::string_view folder) {
  const std::optional<DecodedText> file = ReadTextFile(path);
  if (!file) {
    MsgBoxF("Schematic not found: \"%s\"", path);
    return std::nullopt;
  }
  if (HasExtension(path, kBinarySchematicExtension)) {
    MsgBoxF("Trouble reading %s\n\nOrvane does not read the design environment's schematics.", path);
    return std::nullopt;
  }
  if (IsEncryptedLibrary(path)) {
    MsgBoxF("Trouble reading %s\n\nIt is an enciphered library.", path);
    return std::nullopt;
  }
  std::optional<SchematicSheet> sheet =
      ParseAscText(file->text, folder.empty() ? StripFileName(AbsolutePath(path)) : folder, path);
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
