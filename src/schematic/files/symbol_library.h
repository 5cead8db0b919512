// Finds the files that the names of symbols, block schematics and model libraries stand for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr std::string_view kSymbolExtension = ".asy";
inline constexpr std::string_view kBinarySymbolExtension = ".sym";
inline constexpr std::string_view kSchematicExtension = ".asc";
inline constexpr std::string_view kBinarySchematicExtension = ".sch";

// The roots of the symbol library: the user's, then the shipped one.
std::vector<std::string> SymbolLibraryRoots();

// Every symbol file below the roots as a relative path ("Opamps/opamp.asy"), and every folder ("Opamps/").
// The list is made on first use and kept until ForgetSymbolLibraryFiles.
const std::vector<std::string>& ListSymbolLibraryFiles();
void ForgetSymbolLibraryFiles();

// The folders in brackets ("[Opamps/]"), then the symbols without their extension; each group in order.
std::vector<std::string> ListSymbolNames();

// The file of a symbol that lies in the library under exactly that relative name.
std::optional<std::string> FindLibrarySymbol(std::string_view name);

// Looks in the schematic's folder, the project's folders and the library, and last for the bare name anywhere in the
// library. Of a text and a binary file in one folder the newer counts, and the binary one when they are of one age.
std::optional<std::string> ResolveSymbolFile(std::string_view name, std::string_view folder);

// The same for a block's schematic, which is not looked for in the library.
std::optional<std::string> ResolveSchematicFile(std::string_view name, std::string_view folder);

// The file that a ".lib" or ".include" line of a document in that folder names.
std::optional<std::string> ExtractLibraryDir(std::string_view fileName, std::string_view folder);

// The names of the subcircuits that a library file defines at its top level.
std::vector<std::string> ListSubcktNames(const std::string& path);

bool IsSchematicPath(std::string_view path);

// The file name without the extension of a symbol.
std::string SymbolNameFromPath(std::string_view path);

// What a schematic file calls a symbol: its path below the library, or else its bare name.
std::string SymbolNameForAsc(std::string_view symbolPath);

}  // namespace orvane
