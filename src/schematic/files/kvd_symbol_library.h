// The design environment's text symbol libraries (.slb, .plb), whose symbols are translated into our own .asy
// files once and then found as such.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "schematic/files/symbol_data.h"

namespace orvane {

// The version of a file whose first line is "*version 5.11 ..." times ten (51); 0 for any other file. Nothing
// when the line is the design environment's but its version is beyond what that holds, as in a damaged file.
std::optional<int> ReadKvdVersionLine(const std::string& path);
std::optional<int> ParseKvdVersionLine(std::string_view text);

// The integers of words[first] to words[first + count - 1], when all of them read.
std::optional<std::vector<int>> KvdIntegers(const std::vector<std::string_view>& words, std::size_t first,
                                            std::size_t count);

// The largest coordinate of these files, either way: converted into our units it is the largest of our own files.
inline constexpr int kLargestKvdCoordinate = 31'250'000;

// A coordinate beyond kLargestKvdCoordinate, which no sheet of ours could hold. The readers refuse the file that holds
// one rather than leave its line out. `word` lies in the file's text.
struct KvdCoordinateOutOfRange {
  std::string_view word;
};
// "The coordinate 40000000 on line 7 is out of range." `text` is the file's.
std::string DescribeOutOfRange(std::string_view text, const KvdCoordinateOutOfRange& fault);

// The same as KvdIntegers for coordinates; throws KvdCoordinateOutOfRange when all of them are integers and one is out
// of range, however many digits it has.
std::optional<std::vector<int>> KvdCoordinates(const std::vector<std::string_view>& words, std::size_t first,
                                               std::size_t count);

// "a ... name=value": an attribute with the place of its window, in our units. Throws KvdCoordinateOutOfRange.
struct KvdAttrLine {
  std::string name;
  std::string value;
  SheetPoint point;
  Justification justification = Justification::kLeft;
};
std::optional<KvdAttrLine> ParseKvdAttrLine(std::string_view line);

// A name with a backslash becomes "_" and the name without its backslashes.
std::string NormalizeKvdPinName(std::string_view name);
// The same, cut to the 31 characters that a pin's name holds.
std::string CopyKvdPinName(std::string_view name);

// The text after the last "/" or "\", or all of it when nothing follows one.
std::string KvdFileNamePart(std::string_view path);
// A name from a file as the name of a file of ours in one folder: every "/" and "\" becomes "_". Empty when the
// name would still mean another folder ("", ".", "..").
std::string KvdBareFileName(std::string_view name);

// From the first point to the third through the second. None when they lie on one line.
std::optional<SchArc> ArcFromThreePoints(SheetPoint first, SheetPoint second, SheetPoint third);

// Adds the lines of a polyline that starts at `first` (library units), whose further points follow one a line from
// lines[next] on. The first line that holds no point ends them and is taken with them; returns its index. Throws
// KvdCoordinateOutOfRange.
std::size_t ReadKvdPolyline(SchGraphics& graphics, const std::vector<std::string_view>& lines, std::size_t next,
                            SheetPoint first);

// Adds the arc through three points in library units, scaled; a line when they lie on one.
void AddKvdArc(SchGraphics& graphics, SheetPoint first, SheetPoint second, SheetPoint third);

// Library units: pins on their grid (truncated), everything else times 1.6, rounded.
int KvdPinCoordinate(int value);
int KvdGraphicCoordinate(int value);

// Whether the index of the library lists the symbol.
bool KvdLibraryHasSymbol(const std::string& libraryPath, std::string_view name);

// The most symbols that one may be based on, one on the next ("ako"); real libraries go a few deep.
inline constexpr std::size_t kDeepestKvdSymbolChain = 100;

// A symbol based on a longer chain than kDeepestKvdSymbolChain. The readers refuse the file that holds it.
struct KvdSymbolChainTooDeep {
  std::string symbol;
};
// "The symbol "S0" is based on more than 100 others, one on the next."
std::string DescribeTooDeep(const KvdSymbolChainTooDeep& fault);

// The lines of a library or a schematic, with the place of each symbol's definition found once. `text` must outlive
// it.
class KvdSymbolDefinitions {
 public:
  explicit KvdSymbolDefinitions(std::string_view text);

  const std::vector<std::string_view>& Lines() const { return lines_; }
  // The line of the first "*symbol" header of that name, and the rest of it after the name.
  std::optional<std::pair<std::size_t, std::string_view>> FindHeader(std::string_view name) const;

 private:
  std::vector<std::string_view> lines_;
  std::unordered_map<std::string, std::size_t> headers_;  // By the name in lower case.
};

// Adds the definition of `name` to the symbol: for a symbol based on another ("ako"), the other's first, and so on down
// the chain. False, with nothing added, when there is no definition of it. Problems that it works around are added to
// `problems`, one line each. Throws KvdCoordinateOutOfRange, with the symbol part read, and KvdSymbolChainTooDeep,
// with nothing added.
bool ParseKvdLibrarySymbol(const KvdSymbolDefinitions& definitions, std::string_view name, SymbolData& symbol,
                           std::vector<std::string>& problems);
bool ParseKvdLibrarySymbol(std::string_view text, std::string_view name, SymbolData& symbol,
                           std::vector<std::string>& problems);

void MoveSymbolOriginToPin(SymbolData& symbol);
// Puts the pins in the order in which the Prefix names them after "%", and drops those that it does not name.
void OrderPinsByTemplate(SymbolData& symbol);

// The libraries of one schematic: those that it names, then those of the design environment's application INI.
class KvdSymbolLibraries {
 public:
  KvdSymbolLibraries(std::string schematicFolder, std::string outputFolder);

  void AddKvdLibrary(std::string_view name) { libraries_.emplace_back(name); }
  const std::vector<std::string>& Libraries() const { return libraries_; }
  const std::string& OutputFolder() const { return outputFolder_; }

  // Reads the application INI, and makes the output folder.
  void PrepareKvdLibraries();
  void ParseKvdAppIni(std::string_view text);

  std::optional<std::string> FindKvdLibraryFile(std::string_view name) const;
  std::optional<std::string> FindKvdSymbolLibrary(std::string_view symbol) const;

  // Writes the symbol of a library into `outputPath`; reports what goes wrong, and then writes nothing.
  bool TranslateKvdSymbolByName(std::string_view name, const std::string& outputPath) const;
  bool TranslateKvdSymbol(std::string_view name, const std::string& libraryPath, const std::string& outputPath) const;

 private:
  std::string schematicFolder_;
  std::string outputFolder_;
  std::vector<std::string> libraries_;
  std::string libraryPath_;  // Folders separated by ";".
};

// The folder in which the symbols of the libraries are kept once translated.
std::string KvdTranslatedSymbolFolder();

// The first line of every symbol file that a translation writes; such a file may be written again.
inline constexpr std::string_view kTranslatedSymbolMark = "#Translated from the design environment by Orvane";
bool IsTranslatedSymbolFile(const std::string& path);
// The symbol as a translation writes it; reports a failure.
bool WriteTranslatedSymbol(const SymbolData& symbol, const std::string& path, std::string_view failure);

}  // namespace orvane
