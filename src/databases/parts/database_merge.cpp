/*
 * Merges a downloaded database into the user's copy and writes the result below the base folder.
 * MergeReleasedDatabase checks the name and its kind, makes the folders and backs up the user's
 * copy before either merge runs. Stock files are merged part by part and sorted again, while model
 * libraries are merged as text, so that the user's comments and other lines keep their places. If
 * the user has no copy, or an empty one, the release is copied whole.
 */
#include "databases/parts/database_merge.h"

#include <map>

#include "databases/parts/model_library.h"
#include "databases/parts/stock_file.h"
#include "foundation/files.h"
#include "foundation/library_cipher.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

bool StaysInFolder(std::string_view name) {
  if (IsAbsolutePath(name) || name.find(':') != kNotFound) return false;
  // Whole path components are compared, so "a..b" passes and "a/../b" doesn't. The name must
  // already have forward slashes, which the caller sees to.
  return std::ranges::count(Split(name, '/'), "..") == 0;
}

bool BackupBeforeMerge(const std::string& path) {
  if (BackUpFile(path)) return true;
  MsgBoxF("Trouble backing up %s\nas %s%s\n\nRelease sync aborted.", path, path, kBackupSuffix);
  return false;
}

// Two empty texts don't match, or parts without a maker or number would replace one another.
bool SameNonEmptyTextNoCase(std::string_view a, std::string_view b) { return !a.empty() && EqualsNoCase(a, b); }

bool Supersedes(PartKind kind, const StockPart& released, const StockPart& own) {
  const bool isUnnamed = own.manufacturer.empty() && own.partNumber.empty();
  // A resistor of the user's without maker and part number is known by its ratings alone, so a
  // released one with the same three figures replaces it even if that one is named.
  if (kind == PartKind::kResistor && isUnnamed)
    return own.value == released.value && own.power == released.power && own.tolerance == released.tolerance;
  return SameNonEmptyTextNoCase(own.manufacturer, released.manufacturer) &&
         SameNonEmptyTextNoCase(own.partNumber, released.partNumber);
}

bool MergeStockFiles(PartKind kind, const DatabaseRelease& release, const std::string& destination) {
  StockParts parts;
  StockParts released;
  if (!LoadStockFile(kind, release.localPath, parts)) return false;
  if (!LoadStockFile(kind, release.downloadedPath, released) || released.empty()) return false;
  if (parts.empty()) return static_cast<bool>(CopyWholeFile(release.downloadedPath, destination));
  for (const StockPart& part : released) {
    // Parts added earlier from the release are searched too, so of two released parts that match,
    // the later one stays.
    std::erase_if(parts, [&](const StockPart& own) { return Supersedes(kind, part, own); });
    parts.push_back(part);
  }
  SortUnique(parts, DefaultPartOrder(kind));
  return static_cast<bool>(SaveStockFile(kind, destination, parts));
}

// New models follow the last of the user's own.
std::string MergeModelTexts(std::string_view own, std::string_view released) {
  std::vector<std::string> pieces;
  std::map<std::string, size_t, LessNoCase> placeOfModel;
  size_t modelsEnd = 0;
  for (const LibraryPiece& piece : SplitLibrary(own)) {
    const bool isModel = !piece.model.empty();
    // Of the user's models with the same name, in any letter case, only the first is kept.
    if (isModel && !placeOfModel.emplace(ModelNameOf(piece.model), pieces.size()).second) continue;
    pieces.push_back(Join(SplitLines(piece.source), "\n") + '\n');
    if (isModel) modelsEnd = pieces.size();
  }
  if (placeOfModel.empty()) modelsEnd = pieces.size();

  for (const LibraryPiece& piece : SplitLibrary(released)) {
    if (piece.model.empty()) continue;
    // New models go in at `modelsEnd`, behind every recorded place, so the indices in the map stay
    // valid. With a heading, A, B and a closing comment, `modelsEnd` is 3: a released "b"
    // overwrites place 2, a new C goes to 3, and the comment moves to 4.
    const auto [place, isNew] = placeOfModel.emplace(ModelNameOf(piece.model), modelsEnd);
    if (isNew) pieces.emplace(pieces.begin() + modelsEnd++);
    pieces[place->second] = piece.model + '\n';
  }
  return Join(pieces, "");
}

bool MergeModelFiles(const DatabaseRelease& release, const std::string& destination) {
  const std::optional<DecodedText> own = ReadTextFile(release.localPath);
  const std::optional<DecodedText> released = ReadTextFile(release.downloadedPath);
  if (!own || !released || IsEncryptedLibrary(release.localPath) || IsEncryptedLibrary(release.downloadedPath))
    return false;
  return static_cast<bool>(SaveTextFile(destination, MergeModelTexts(own->text, released->text), own->encoding));
}

}  // namespace

bool MergeReleasedDatabase(const DatabaseRelease& release) {
  const std::string name = ReplaceAll(release.name, "\\", "/");
  const std::optional<PartKind> partKind = PartKindOf(name);
  if (!StaysInFolder(name) || !(partKind || ModelKindOf(name))) return false;
  const std::string destination = JoinPath(release.baseFolder, name);
  if (!MakeFolders(StripFileName(destination))) return false;

  // This comes before the backup, as there is nothing yet to preserve.
  if (!IsNonEmptyFile(release.localPath)) return static_cast<bool>(CopyWholeFile(release.downloadedPath, destination));
  if (!BackupBeforeMerge(release.localPath)) return false;
  return partKind ? MergeStockFiles(*partKind, release, destination) : MergeModelFiles(release, destination);
}

}  // namespace orvane
