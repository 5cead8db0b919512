// "Select Component Symbol": the library of symbols by folder, a name typed ahead, and a picture of the choice.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct SymbolChoice {
  std::string path;            // The symbol's file; empty when the dialog opened a test fixture instead.
  bool openedFixture = false;  // The caller then places nothing.
};

// `callerPath` is the schematic that asks; its folder is offered first. Nothing after Cancel, or when OK chose no
// symbol.
std::optional<SymbolChoice> PickSymbol(const std::string& callerPath);

// What the dialog works with. An entry is a path below its top folder without the extension, with "/" between
// folders; a folder is written in brackets ("[Opamps/Sub]"). A current folder is empty or ends with "/".

// The top folders to offer: the caller's, those of the design project, and last the symbol library.
std::vector<std::string> SymbolTopFolders(std::string_view callerFolder);
std::string SymbolLibraryTopFolder();

// The entries of the library: folders first, then symbols.
std::vector<std::string> LibrarySymbolEntries();
// The symbol files directly in a folder, in the order of its listing.
std::vector<std::string> ListSymbolFilesInFolder(const std::string& folder);

// The row that the entry gives in the list of the current folder, if any.
std::optional<std::string> EntryDisplayText(std::string_view entry, std::string_view currentFolder);
std::vector<std::string> SymbolListRows(const std::vector<std::string>& entries, std::string_view currentFolder);
std::string FolderAbove(std::string_view currentFolder);

struct EntryMatch {
  size_t index = 0;
  std::string completedName;  // The typed name, or the part number that completes it.
};
// The symbol that a typed name stands for: of that name, or beginning with it, or the maker's part of that number.
std::optional<EntryMatch> FindEntryForName(std::string_view typed, const std::vector<std::string>& entries);

}  // namespace orvane
