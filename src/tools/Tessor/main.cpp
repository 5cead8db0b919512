// Tessor collects the IGBT subcircuits of the current folder's .spi files into one library with numbered aliases.
// usage: Tessor [the number to continue from]

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <set>
#include <span>
#include <sstream>

#include "tools/console.h"

namespace orvane::tools {
namespace {

namespace fs = std::filesystem;

using Lines = std::span<const std::string>;

// The set sorts the names, so the numbering does not hang on the order in which the folder is
// listed.
std::set<std::string> ListPartFiles() {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    const fs::path extension = entry.path().extension();
    if (extension == ".spi" || extension == ".SPI") names.insert(entry.path().filename());
  }
  return names;
}

bool IsSubcircuitLine(std::string_view line) {
  return TakeKeyword(line, {".subckt", ".SUBCKT"}) && !Trim(line).empty();
}

// The first line with its "+" lines joined on, without comments.
std::string JoinedCard(Lines lines) {
  // Remarks are cut from each line before joining; otherwise one in the middle would hide the
  // nodes on the lines after it.
  const auto withoutComment = [](std::string_view line) { return line.substr(0, line.find(';')); };
  std::string card(withoutComment(lines.front()));
  for (const std::string& line : lines.subspan(1)) {
    if (line.starts_with('+')) {
      card.append(" ").append(withoutComment(line).substr(1));
    } else if (!line.starts_with('*')) {
      // Comment lines between continuations are passed over; any other line, even an empty one,
      // ends the card.
      break;
    }
  }
  return card;
}

// Writes the definition and its alias, and returns the subcircuit's name.
std::string WritePart(Lines definition, unsigned long number, std::ostream& library) {
  // The span runs to the end of the file, so whatever follows the first subcircuit is copied too,
  // but only that first one gets an alias.
  for (const std::string& line : definition) library << line << '\n';

  const std::string header = JoinedCard(definition);
  std::string_view rest = header;
  NextWord(rest);
  const std::string name(NextWord(rest));
  library << "*********\n.SUBCKT " << number;
  std::string nodes;
  // The same node list serves as the alias's pins and the inner call's: ".subckt QX C G E" as
  // number 7 gives ".SUBCKT 7 C G E" and "x_7 C G E QX".
  for (const std::string_view node : TakePlainWords(rest)) nodes.append(" ").append(node);
  library << nodes << "\nx_" << number << nodes << ' ' << name << "\n.ENDS\n";
  return name;
}

void CollectIgbts(std::string_view startingNumber) {
  unsigned long number = 0;
  // Text that does not begin with a number leaves 0. The count goes up before use, so an argument
  // of 40 makes the first alias 41.
  std::from_chars(startingNumber.data(), startingNumber.data() + startingNumber.size(), number);
  std::cout << "starting with " << number << '\n';

  std::ostringstream library;
  std::ostringstream index;
  for (const std::string& file : ListPartFiles()) {
    const std::vector<std::string> lines = ReadLines(file);
    std::cout << std::left << std::setw(40) << file << std::right << std::setw(9) << fs::file_size(file) << '\n';
    if (std::ranges::none_of(lines, [](const std::string& line) { return ContainsAny(line, {"IGBT"}); })) continue;

    // Without a subcircuit line the span is empty, and such a file must be skipped because
    // JoinedCard reads the first line unconditionally.
    const Lines definition(std::ranges::find_if(lines, IsSubcircuitLine), lines.end());
    if (definition.empty()) {
      std::cerr << "Tessor: skipped " << file << ", which defines no subcircuit\n";
      continue;
    }
    // Counted only after both checks, so skipped files leave no gap in the numbers.
    ++number;
    std::cout << std::setw(5) << number << file.substr(0, file.find('.')) << '\n';
    // WritePart also fills the library here, so this line does more than write the index.
    index << "M " << std::setw(3) << number << ' ' << WritePart(definition, number, library) << '\n';
  }
  WriteFile("Tessor.lib", library.view());
  WriteFile("Tessor.txt", index.view());
  std::cout << number << " IGBTs\n";
}

}  // namespace
}  // namespace orvane::tools

int main(int argc, char** argv) {
  return orvane::tools::RunTool("Tessor", [&] { orvane::tools::CollectIgbts(argc > 1 ? argv[1] : ""); });
}
