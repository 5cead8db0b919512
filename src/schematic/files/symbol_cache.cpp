/*
 * Keeps symbols by absolute path and attaches them to the instances of a sheet. BindSheetSymbols
 * resolves each written name once, through FindBinding and SymbolCache::LookupSymbol, and
 * BindInstance then fills in what the instance lacks. Instances hold bare pointers into the cache,
 * so its entries are overwritten in place and not erased.
 */
#include "schematic/files/symbol_cache.h"

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/symbol_file.h"
#include "schematic/files/symbol_library.h"

namespace orvane {
namespace {

// Windows that wait for their symbol's take it, and are hidden when the symbol does not show the attribute.
void ApplySymbolDefaultWindows(SchSymbolInst& instance) {
  for (std::size_t i = 0; i < instance.attrs.Records().size(); ++i) {
    const SchAttr& attr = instance.attrs.Records()[i];
    if (attr.window.justification != Justification::kFromSymbol) continue;
    const AttrWindow* symbolWindow = instance.symbol ? instance.symbol->attrs.FindWindow(attr.id) : nullptr;
    AttrWindow window = symbolWindow ? *symbolWindow : attr.window;
    if (!window.IsVisible()) window.justification = Justification::kInvisible;
    instance.attrs.SetWindow(attr.id, window);
  }
}

struct Binding {
  std::string symbolName;
  const SymbolData* symbol = nullptr;
};

// A symbol named by an absolute path is that file, when it is there. Otherwise a folder in the name counts only when
// it is one of the library's. A symbol that is found nowhere keeps the name as written, so that a save keeps it.
Binding FindBinding(const std::string& writtenName, std::string_view folder) {
  if (IsAbsolutePath(writtenName)) {
    if (const SymbolData* symbol = Symbols().LookupSymbol(writtenName, folder)) return {writtenName, symbol};
  }
  // If the library does not know "parts/res" as written, the folder is dropped and "res" is looked
  // up. An absolute path that failed above also comes through here, so a sheet from another
  // machine can still find its symbols by file name.
  const std::string name = FindLibrarySymbol(writtenName) ? writtenName : FileNameOf(writtenName);
  const SymbolData* symbol = Symbols().LookupSymbol(name, folder);
  return {symbol ? name : writtenName, symbol};
}

}  // namespace

const SymbolData* SymbolCache::LookupSymbol(std::string_view name, std::string_view folder) {
  const std::optional<std::string> found = ResolveSymbolFile(name, folder);
  if (!found) return nullptr;
  // The key is the absolute path, so different names that resolve to one path share one entry. A
  // failed load is not remembered, and the next lookup tries the file again.
  const std::string path = AbsolutePath(*found);
  const auto cached = symbolsByPath_.find(path);
  return cached != symbolsByPath_.end() ? &cached->second : LoadSymbolToCache(path);
}

void SymbolCache::ReloadSymbolsNamed(std::string_view name) {
  for (const auto& [path, symbol] : symbolsByPath_) {
    // Assigning to a key that exists inserts nothing, so the loop's iterator stays valid. Symbols
    // of the same name in different folders are all read again.
    if (EqualsNoCase(symbol.name, name)) LoadSymbolToCache(path);
  }
}

void SymbolCache::ReloadAllSymbols() {
  ForgetSymbolLibraryFiles();
  for (const auto& [path, symbol] : symbolsByPath_) LoadSymbolToCache(path);
}

std::vector<std::string> SymbolCache::Paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, symbol] : symbolsByPath_) paths.push_back(path);
  return paths;
}

const SymbolData* SymbolCache::LoadSymbolToCache(const std::string& path) {
  std::optional<SymbolData> symbol = ReadSymbolOfSchematics(path);
  // When a reload fails, the entry read earlier stays as it was, and instances bound to it go on
  // using it.
  if (!symbol) return nullptr;
  symbol->attrs.SetValue(AttrIds().type, ToLower(symbol->name));
  // Assignment into an existing entry keeps the symbol's address but replaces its contents, so
  // pointers or references to its pins or attributes do not survive a reload.
  return &(symbolsByPath_[path] = std::move(*symbol));
}

SymbolCache& Symbols() {
  static SymbolCache cache;
  return cache;
}

void BindInstance(SchSymbolInst& instance, const SymbolData& symbol) {
  instance.symbol = &symbol;
  for (const SchAttr& attr : symbol.attrs.Records()) {
    // The window goes first, since its test asks for any record of the attribute, which a value
    // set earlier could provide. An instance that has the record keeps its window, even if its
    // value then comes from the symbol.
    if (!instance.attrs.Find(attr.id)) instance.attrs.SetWindow(attr.id, attr.window);
    if (attr.value && !instance.attrs.FindValue(attr.id)) instance.attrs.SetValue(attr.id, *attr.value);
  }
  ApplySymbolDefaultWindows(instance);
}

void BindSheetSymbols(SchematicSheet& sheet, std::string_view folder) {
  std::map<std::string, Binding> bindings;
  std::string missing;
  for (SchSymbolInst& instance : sheet.instances) {
    // Looked up by the name as written, before the next lines replace it, so each distinct
    // spelling is resolved once per sheet.
    const auto [entry, isNew] = bindings.try_emplace(instance.symbolName);
    if (isNew) entry->second = FindBinding(instance.symbolName, folder);
    instance.symbolName = entry->second.symbolName;
    instance.symbol = entry->second.symbol;
    if (instance.symbol) {
      BindInstance(instance, *instance.symbol);
      continue;
    }
    ApplySymbolDefaultWindows(instance);
    const std::string line = Format("\n   %s ", instance.symbolName);
    // The line break before the name and the blank after it delimit the entry, so "res" is still
    // listed when "res2" already is. Spellings that differ only in case are listed once.
    if (isNew && !ContainsNoCase(missing, line)) missing += line;
  }
  if (!missing.empty()) MsgBoxF("Couldn't find symbol(s):%s", missing);
}

}  // namespace orvane
