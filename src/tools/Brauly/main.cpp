// Brauly copies the diode models of stand.dio to standar.dio, keeping only the first of each run of equal names.

#include <algorithm>
#include <cctype>
#include <optional>

#include "tools/console.h"

namespace orvane::tools {
namespace {

struct DiodeModelLine {
  std::string name;
  std::string text;  // In upper case up to and including the type.
};

std::optional<DiodeModelLine> ParseDiodeModel(const std::string& line) {
  std::string upper = line;
  std::ranges::transform(line, upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::string_view cursor = upper;
  if (!TakeKeyword(cursor, {".MODEL"})) return std::nullopt;
  const std::string_view name = NextWord(cursor);
  const std::string_view type = NextWord(cursor);
  if (type != "D" && !type.starts_with("D(")) return std::nullopt;
  // The type is a view into the upper-case copy, which is as long as the line, so its offset fits
  // both. In ".model 1N4148 D(Is=1n)" the D is at 14 and typeEnd is 15, which keeps the case of
  // "(Is=1n)".
  const size_t typeEnd = type.data() - upper.data() + 1;
  return DiodeModelLine{std::string(name), upper.substr(0, typeEnd) + line.substr(typeEnd)};
}

void RemoveRepeatedModels() {
  const std::vector<std::string> lines = ReadLines("stand.dio");
  std::string library;
  std::string lastName;
  bool keepsContinuations = true;
  for (const std::string& line : lines) {
    const std::optional<DiodeModelLine> model = ParseDiodeModel(line);
    const std::string_view content = Trim(line);
    // The first line is copied unchanged whatever it holds, but if it is a model its name still
    // counts for the lines after it.
    if (&line == &lines.front()) {
      library += line + '\n';
    } else if (content.starts_with('+')) {
      if (keepsContinuations) library += line + '\n';
    } else if (!content.empty() && !content.starts_with('*')) {
      // Other statements are dropped along with their "+" lines. They leave lastName alone, so
      // they do not end a run of equal names.
      keepsContinuations = model && model->name != lastName;
      if (keepsContinuations) library += model->text + '\n';
    }
    // Names are compared in upper case, so "d1" after "D1" is a repeat.
    if (model) lastName = model->name;
  }
  WriteFile("standar.dio", library);
}

}  // namespace
}  // namespace orvane::tools

int main() { return orvane::tools::RunTool("Brauly", orvane::tools::RemoveRepeatedModels); }
