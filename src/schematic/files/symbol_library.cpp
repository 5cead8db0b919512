/*
 * Turns the names that schematics and library directives use into paths of files, and paths back
 * into names. A name to resolve first loses its extension, and a rooted path that leads nowhere
 * shrinks to its file name; then the project's folders are tried in order until one has the file.
 * Symbols go on to the library, at last through the list of its files. That list is scanned once
 * and shared by the resolver and the name listing, so it must be forgotten when the library
 * changes on disk.
 */
#include "schematic/files/symbol_library.h"

#include <algorithm>

#include "foundation/files.h"
#include "foundation/joined_lines.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"

namespace orvane {
namespace {

constexpr int kDeepestLibraryFolder = 16;  // A link may lead back to a folder above it.

// The two forms in which a symbol or a schematic can be stored.
struct FileForms {
  std::string_view text;
  std::string_view binary;
};
constexpr FileForms kSymbolForms{kSymbolExtension, kBinarySymbolExtension};
constexpr FileForms kSchematicForms{kSchematicExtension, kBinarySchematicExtension};

std::string WithoutExtension(std::string_view name, const FileForms& forms) {
  const bool hasOne = HasExtension(name, forms.text) || HasExtension(name, forms.binary);
  return std::string(hasOne ? name.substr(0, name.rfind('.')) : name);
}

std::optional<std::string> FindInFolder(const std::string& name, const std::string& folder) {
  return FindFile(name, std::span(&folder, 1));
}

// Without a binary file the result is `text`, which is itself none when neither form exists, so
// the two times are compared only when both files were found.
std::optional<std::string> FindNewerForm(const std::string& base, const std::string& folder, const FileForms& forms) {
  const std::optional<std::string> text = FindInFolder(base + std::string(forms.text), folder);
  const std::optional<std::string> binary = FindInFolder(base + std::string(forms.binary), folder);
  return !binary || (text && FileModifiedTime(*text) > FileModifiedTime(*binary)) ? text : binary;
}

// A path from another machine, or to a file that has moved, still gives its file name to look for.
std::string SearchableName(std::string_view name, const FileForms& forms) {
  const std::string base = WithoutExtension(name, forms);
  const bool isRooted = IsAbsolutePath(base) || base.starts_with('\\') || base.find(':') == 1;
  return isRooted && !FindNewerForm(base, "/", forms) ? FileNameOf(base) : base;
}

std::optional<std::string> FindInProject(const std::string& base, std::string_view folder, const FileForms& forms,
                                         const std::vector<std::string>& lastFolders) {
  std::vector<std::string> folders = LiveDesignProject().projectFolders;
  // The schematic's own folder goes before the project's. An absolute base adds an entry even for
  // an empty folder, so that the loop has a candidate in a project without folders.
  if (!folder.empty() || IsAbsolutePath(base)) folders.emplace(folders.begin(), folder);
  folders.insert(folders.end(), lastFolders.begin(), lastFolders.end());
  for (const std::string& candidate : folders) {
    if (std::optional<std::string> path = FindNewerForm(base, candidate, forms)) return path;
  }
  return std::nullopt;
}

// `subfolder` is empty or ends with a slash, so its count of slashes is the depth. A folder is
// listed before its contents. One that begins with a dot is left out with all below it. At 16
// levels down the files are still listed, but no further folder is entered.
void ListLibraryFolder(const std::string& root, const std::string& subfolder, std::vector<std::string>& files) {
  for (const FolderEntry& entry : ListFolder(JoinPath(root, subfolder))) {
    if (!entry.isFolder) {
      if (HasExtension(entry.name, kSymbolExtension)) files.push_back(subfolder + entry.name);
    } else if (!entry.name.starts_with('.') && std::ranges::count(subfolder, '/') < kDeepestLibraryFolder) {
      files.push_back(subfolder + entry.name + '/');
      ListLibraryFolder(root, subfolder + entry.name + '/', files);
    }
  }
}

// An empty optional means not scanned yet; an empty list was scanned, found nothing and is kept.
std::optional<std::vector<std::string>>& KnownLibraryFiles() {
  static std::optional<std::vector<std::string>> files;
  return files;
}

}  // namespace

std::vector<std::string> SymbolLibraryRoots() { return LibrarySearchFolders("sym"); }

const std::vector<std::string>& ListSymbolLibraryFiles() {
  std::optional<std::vector<std::string>>& files = KnownLibraryFiles();
  if (!files) {
    files.emplace();
    for (const std::string& root : SymbolLibraryRoots()) ListLibraryFolder(root, {}, *files);
    // The stable sort leaves names that differ at most in case in the order of their roots, so
    // `unique`, which compares neighbours, keeps the one from the earlier root.
    std::ranges::stable_sort(*files, LessNoCase());
    files->erase(std::ranges::unique(*files, EqualsNoCase).begin(), files->end());
  }
  return *files;
}

// Destroys the list, so a reference got from ListSymbolLibraryFiles must not be used after this
// call.
void ForgetSymbolLibraryFiles() { KnownLibraryFiles().reset(); }

std::vector<std::string> ListSymbolNames() {
  std::vector<std::string> folders;
  std::vector<std::string> symbols;
  for (const std::string& file : ListSymbolLibraryFiles()) {
    if (file.ends_with('/')) {
      folders.push_back('[' + file + ']');
    } else {
      symbols.push_back(WithoutExtension(file, kSymbolForms));
    }
  }
  // Dropping the extensions can change the order: "a-b.asy" comes before "a.asy", as '-' precedes
  // '.', but "a" comes before "a-b".
  std::ranges::sort(symbols, LessNoCase());
  folders.insert(folders.end(), symbols.begin(), symbols.end());
  return folders;
}

std::optional<std::string> FindLibrarySymbol(std::string_view name) {
  if (IsAbsolutePath(name)) return std::nullopt;
  return FindFile(std::string(name).append(kSymbolExtension), SymbolLibraryRoots());
}

std::optional<std::string> ResolveSymbolFile(std::string_view name, std::string_view folder) {
  const std::string base = SearchableName(name, kSymbolForms);
  if (auto path = FindInProject(base, folder, kSymbolForms, LiveDesignProject().symbolFolders)) return path;
  if (auto path = FindLibrarySymbol(base)) return path;

  const std::string fileName = FileNameOf(base).append(kSymbolExtension);
  // The folder part no longer counts here: "Old/amp" can be met by "Opamps/amp.asy". Of several
  // files of that name the first in the sorted list that FindFile can locate wins.
  for (const std::string& file : ListSymbolLibraryFiles()) {
    if (!EqualsNoCase(FileNameOf(file), fileName)) continue;
    if (auto path = FindFile(file, SymbolLibraryRoots())) return path;
  }
  return std::nullopt;
}

std::optional<std::string> ResolveSchematicFile(std::string_view name, std::string_view folder) {
  const std::string base = SearchableName(name, kSchematicForms);
  return FindInProject(base, folder, kSchematicForms, LiveDesignProject().modelFolders);
}

std::optional<std::string> ExtractLibraryDir(std::string_view fileName, std::string_view folder) {
  std::vector<std::string> folders = LibrarySearchFolders("cmp");
  for (std::string& subcircuitFolder : LibrarySearchFolders("sub")) folders.push_back(std::move(subcircuitFolder));
  folders.emplace_back(folder);
  return FindFile(fileName, folders);
}

std::vector<std::string> ListSubcktNames(const std::string& path) {
  std::vector<std::string> names;
  const std::string text = ReadTextFile(path).value_or(DecodedText()).text;
  // Counts the open definitions to leave out nested ones: ".subckt A", ".subckt B", ".ends",
  // ".ends", ".subckt C" gives A and C.
  int depth = 0;
  for (std::string_view cursor = text; !cursor.empty();) {
    const std::string statement = ReadJoinedLine(cursor);
    const std::vector<std::string_view> words = SplitWords(statement);
    if (words.empty()) continue;
    // A stray ".ends" must not take the depth below 0, or the next top-level definition would be
    // passed over.
    if (IsPrefixNoCase(".ends", words[0]) && depth > 0) --depth;
    // The depth rises before the test for a name, so a definition without one still pairs with its
    // ".ends".
    if (IsPrefixNoCase(".subckt", words[0]) && depth++ == 0 && words.size() > 1) names.emplace_back(words[1]);
  }
  return names;
}

bool IsSchematicPath(std::string_view path) {
  return HasExtension(path, kSchematicExtension) || HasExtension(path, kBinarySchematicExtension);
}

std::string SymbolNameFromPath(std::string_view path) { return WithoutExtension(FileNameOf(path), kSymbolForms); }

std::string SymbolNameForAsc(std::string_view symbolPath) {
  std::string name = ReplaceAll(symbolPath, "\\", "/");
  if (name.find('/') == kNotFound) return name;
  bool inLibrary = FindLibrarySymbol(name).has_value();
  for (const std::string& root : SymbolLibraryRoots()) {
    if (!IsPrefixNoCase(root + '/', name)) continue;
    // Repeated slashes after the root go too: with the root "/lib/sym", "/lib/sym//Opamps/amp"
    // becomes "Opamps/amp".
    name.erase(0, name.find_first_not_of('/', root.size()));
    inLibrary = true;
  }
  // The files separate folders by backslashes, on whichever system they were written.
  return inLibrary ? ReplaceAll(name, "/", "\\") : FileNameOf(name);
}

}  // namespace orvane
