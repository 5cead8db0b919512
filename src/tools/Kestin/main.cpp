// Kestin copies darlngtn.lib, a library of three-pin transistor subcircuits, and gives each a numbered alias.

#include <sstream>

#include "tools/console.h"

namespace orvane::tools {
namespace {

// NPN parts count from 1 and the others from 101. The two series take hundreds in turn, so they never meet.
class AliasNumbers {
 public:
  long Next(bool isNpn) {
    const long index = (isNpn ? npnCount_ : otherCount_)++;
    return index / kBlock * 2 * kBlock + (isNpn ? 0 : kBlock) + index % kBlock + 1;
  }

 private:
  static constexpr long kBlock = 100;
  long npnCount_ = 0;
  long otherCount_ = 0;
};

void WriteAliasLibrary() {
  std::ostringstream library;
  std::ostringstream aliasList;
  AliasNumbers numbers;
  std::string_view openSubcircuit;
  bool isNpn = false;

  for (std::string_view line : ReadLines("darlngtn.lib")) {
    library << line << '\n';
    if (TakeKeyword(line, {".subckt", ".SUBCKT"})) {
      openSubcircuit = NextWord(line);
      isNpn = ContainsAny(openSubcircuit, {"NPN", "npn"});
      continue;
    }
    isNpn = isNpn || ContainsAny(line, {"NPN", "npn"});
    if (!openSubcircuit.empty() && TakeKeyword(line, {".ends", ".ENDS"})) {
      const long number = numbers.Next(isNpn);
      library << "*\n.SUBCKT " << number << " 1 2 3\nx_" << number << " 1 2 3 " << openSubcircuit << "\n.ENDS\n*\n";
      aliasList << (isNpn ? "NPN" : "PNP") << " X " << number << ' ' << openSubcircuit << '\n';
      openSubcircuit = {};
    }
  }
  WriteFile("Kestin.lib", library.view());
  WriteFile("Kestin.txt", aliasList.view());
}

}  // namespace
}  // namespace orvane::tools

int main() { return orvane::tools::RunTool("Kestin", orvane::tools::WriteAliasLibrary); }
