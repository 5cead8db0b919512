// Polvar prints a numbered alias for each model of standard.dio, so that diodes can be stepped by number.

#include <iostream>

#include "tools/console.h"

namespace orvane::tools {
namespace {

void PrintAliases() {
  long modelNumber = 0;
  for (std::string_view line : ReadLines("standard.dio")) {
    if (!TakeKeyword(line, {".MODEL"})) continue;
    if (const std::string_view name = NextWord(line); !name.empty()) {
      std::cout << ".model " << ++modelNumber << " ako:" << name << '\n';
    }
  }
}

}  // namespace
}  // namespace orvane::tools

int main() { return orvane::tools::RunTool("Polvar", orvane::tools::PrintAliases); }
