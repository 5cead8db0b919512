// The symbols that schematics use, each read once, and the binding of instances to them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

// A symbol keeps its address for as long as the cache lives, also when it is read again.
class SymbolCache {
 public:
  // The symbol of that name for a schematic in that folder; null when there is none.
  const SymbolData* LookupSymbol(std::string_view name, std::string_view folder);

  // After these, the sheets that use the symbols need their connectivity rebuilt.
  void ReloadSymbolsNamed(std::string_view name);
  void ReloadAllSymbols();

  // The files of the symbols that have been read.
  std::vector<std::string> Paths() const;

 private:
  const SymbolData* LoadSymbolToCache(const std::string& path);

  std::map<std::string, SymbolData> symbolsByPath_;
};

// The program's cache. It belongs to the main thread.
SymbolCache& Symbols();

// Gives the instance its symbol, and the symbol's values and windows where it has none of its own.
void BindInstance(SchSymbolInst& instance, const SymbolData& symbol);

// Binds every instance by its `symbolName`. Reports the symbols that it cannot find in one message.
void BindSheetSymbols(SchematicSheet& sheet, std::string_view folder);

}  // namespace orvane
