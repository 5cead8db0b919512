// Mardle prints the body of a schematic for a netlist: its elements on a grid, with a net label on every pin.
// usage: Mardle name        (reads name.cir)
// A call is the box of its node count, labelled on its first three words: X2 a b sub is Xbox2 with the labels a, b
// and sub. The words of the form name=value after the subcircuit's name are its parameters, which count as no node
// and stay in the value: X1 a b sub gain=2 is Xbox2 with the value "sub gain=2".

#include <algorithm>
#include <iostream>
#include <set>
#include <span>

#include "tools/console.h"

namespace orvane::tools {
namespace {

constexpr int kCellSize = 128;
constexpr int kLastColumnX = 880;
constexpr int kTextLineHeight = 32;

struct Point {
  int x = 0;
  int y = 0;
};

struct Symbol {
  char letter;
  std::string_view name;
  std::vector<Point> pins;  // In node order.
};

// A call is labelled on its first three words whatever its node count, so that the subcircuit's name labels the third
// place of a call of two nodes; its box is "Xbox" and the count.
const Symbol kSymbols[] = {
    {'V', "voltage", {{0, 16}, {0, 96}}},
    {'R', "res", {{16, 16}, {16, 96}}},
    {'C', "cap", {{16, 0}, {16, 64}}},
    {'L', "ind", {{16, 16}, {16, 96}}},
    {'D', "diode", {{16, 0}, {16, 64}}},
    {'S', "sw", {{0, 16}, {0, 96}, {-48, 80}, {-48, 32}}},
    {'X', "Xbox", {{48, 0}, {0, 48}, {48, 96}}},
};

struct Placement {
  const Symbol* symbol = nullptr;
  std::string name;
  size_t labels = 0;  // The words that label the symbol's places, from the first.
  size_t nodes = 0;   // Those that the line names; the rest of it is the value.
};

// `fields` is the element's line after its name. A call's plain words are its nodes and the subcircuit's name; the
// parameters after them are not counted, so that none is taken for the name.
Placement FindSymbol(char letter, std::string_view fields) {
  const size_t wordCount = TakePlainWords(fields).size();
  const auto symbol = std::ranges::find(kSymbols, letter, &Symbol::letter);
  if (symbol == std::end(kSymbols)) return {};
  const size_t places = symbol->pins.size();
  if (letter != 'X') return wordCount < places ? Placement{} : Placement{symbol, std::string(symbol->name), places, places};
  if (wordCount < 2) return {};
  const size_t callNodes = wordCount - 1;
  return {symbol, std::string(symbol->name) + std::to_string(callNodes), std::min(wordCount, places), callNodes};
}

class SchematicWriter {
 public:
  void AddDirectiveLine(std::string_view line) {
    if (textIsOpen_) {
      std::cout << "\\n";
      position_.y += kTextLineHeight;
    } else {
      std::cout << "TEXT 0 " << position_.y << " Left 2 !";
      textIsOpen_ = true;
    }
    for (const char c : line) std::cout << (c == '\\' ? "\\" : "") << c;
  }

  void CloseText() {
    if (!textIsOpen_) return;
    std::cout << '\n';
    textIsOpen_ = false;
    position_.y += kTextLineHeight;
  }

  // Returns false for a line that no symbol can show.
  bool AddElement(std::string_view line) {
    const char letter = line.front();
    const std::string_view name = NextWord(line);
    const auto [symbol, symbolName, labels, nodes] = FindSymbol(letter, line);
    if (!symbol) return false;

    std::string_view labelWords = line;
    for (const Point pin : std::span(symbol->pins).first(labels)) {
      std::cout << "FLAG " << position_.x + pin.x << ' ' << position_.y + pin.y << ' ' << NextWord(labelWords) << '\n';
    }
    for (size_t node = 0; node < nodes; ++node) NextWord(line);
    std::cout << "SYMBOL " << symbolName << ' ' << position_.x << ' ' << position_.y << " R0\n";
    if (letter == 'V') std::cout << "WINDOW 123 0 0 Left 2\nWINDOW 39 0 0 Left 2\n";
    std::cout << "SYMATTR InstName " << InstanceName(name) << "\nSYMATTR Value " << Trim(line) << '\n';

    position_.x += kCellSize;
    if (position_.x > kLastColumnX) position_ = {0, position_.y + kCellSize};
    return true;
  }

 private:
  // A diode goes by what follows its letter, or by a free number when nothing does. Any other element goes by what
  // follows its letter, with the letter in front unless it begins with it already: V1 and VV2 are V1 and V2.
  std::string InstanceName(std::string_view elementName) {
    const bool isDiode = elementName.starts_with('D');
    std::string name(elementName.substr(1));
    if (!isDiode && !name.starts_with(elementName.front())) name.insert(name.begin(), elementName.front());
    if (isDiode && names_.contains(name)) name = elementName;
    while (isDiode && (name.empty() || names_.contains(name))) name = "D" + std::to_string(++unnamedDiodes_);
    names_.insert(name);
    return name;
  }

  Point position_;
  bool textIsOpen_ = false;
  int unnamedDiodes_ = 0;
  std::set<std::string> names_;
};

struct Card {
  int lineNumber;
  std::string text;
};

// Each line with the "+" lines that continue it joined on; a remark after ";" ends a line, so it moves to the end.
// Comment lines between them stay cards of their own.
std::vector<Card> ReadCards(const std::string& path) {
  std::vector<Card> cards;
  int lineNumber = 0;
  for (const std::string& line : ReadLines(path)) {
    ++lineNumber;
    const auto continued = std::ranges::find_if(cards.rbegin(), cards.rend(),
                                                [](const Card& card) { return !card.text.starts_with('*'); });
    if (line.starts_with('+') && continued != cards.rend()) {
      std::string& card = continued->text;
      const size_t remark = card.find(';');
      const std::string remarkText = remark == std::string::npos ? "" : " " + card.substr(remark);
      card.resize(std::min(remark, card.size()));
      card.erase(card.find_last_not_of(" \t") + 1);
      card.append(" ").append(Trim(std::string_view(line).substr(1))).append(remarkText);
    } else {
      cards.push_back({lineNumber, line});
    }
  }
  return cards;
}

void ConvertNetlist(const std::string& path) {
  SchematicWriter schematic;
  bool inSubcircuit = false;
  for (const auto& [lineNumber, text] : ReadCards(path)) {
    const std::string_view line = text;
    const bool isComment = line.starts_with('*');
    const std::string_view card = line.substr(0, line.find(';'));
    if (!isComment && ContainsAny(card, {".SUBCKT"})) inSubcircuit = true;

    if (inSubcircuit || isComment || line.starts_with('.')) {
      schematic.AddDirectiveLine(line);
      if (!isComment && ContainsAny(card, {".ENDS"})) inSubcircuit = false;
    } else {
      schematic.CloseText();
      if (!Trim(card).empty() && !schematic.AddElement(card)) {
        std::cerr << "Mardle: " << path << ':' << lineNumber << ": skipped \"" << line << "\"\n";
      }
    }
  }
  schematic.CloseText();
}

}  // namespace
}  // namespace orvane::tools

int main(int argc, char** argv) {
  const std::string baseName = argc > 1 ? argv[1] : "";
  return orvane::tools::RunTool("Mardle", [&] { orvane::tools::ConvertNetlist(baseName + ".cir"); });
}
