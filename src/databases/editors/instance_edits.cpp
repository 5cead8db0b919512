/*
 * Reads and changes the attributes of a placed component, where an entry of the instance overrides
 * what its symbol supplies. JoinedValueText merges five attributes into one text, and
 * StoreValueTexts spreads an edited text over them again. SwitchSymbol exchanges the symbol
 * underneath and lets inherited texts and places follow the new one.
 */
#include "databases/editors/instance_edits.h"

#include <algorithm>

#include "databases/editors/keyed_line.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/value_text.h"

namespace orvane {

void StoreAttribute(SchSymbolInst& instance, int id, std::string_view text) {
  // With a symbol default of "10", storing "" must leave an empty entry, or the 10 would show
  // through again. Without a default, the entry is simply removed.
  const bool hasDefault = instance.symbol && !instance.symbol->attrs.Value(id).empty();
  if (!IsBlank(text) || hasDefault) {
    instance.attrs.SetValue(id, text);
  } else if (instance.attrs.FindValue(id)) {
    instance.attrs.ClearValue(id);
  }
}

std::string JoinedValueText(const SchSymbolInst& instance) {
  const WellKnownAttrIds& ids = AttrIds();
  std::string text;
  for (const int id : {ids.spiceModel, ids.value, ids.value2, ids.spiceLine, ids.spiceLine2}) {
    if (IsNonCommentLine(instance.attrs.Value(id))) AppendItem(text, instance.attrs.Value(id));
  }
  return text;
}

void StoreValueTexts(SchSymbolInst& instance, std::string_view value, std::string_view value2,
                     std::string_view spiceLine) {
  // JoinedValueText reads SpiceModel and SpiceLine2 too, so their content is already in the text
  // that was edited. Left in place, it would appear twice at the next reading.
  StoreAttribute(instance, AttrIds().spiceModel, "");
  StoreAttribute(instance, AttrIds().value, value);
  StoreAttribute(instance, AttrIds().value2, value2);
  StoreAttribute(instance, AttrIds().spiceLine, spiceLine);
  StoreAttribute(instance, AttrIds().spiceLine2, "");
}

bool UsesLibrarySymbol(const SchSymbolInst& instance, std::initializer_list<std::string_view> names) {
  return instance.symbol && std::ranges::any_of(names, [&](std::string_view name) {
           const std::optional<std::string> path = FindLibrarySymbol(name);
           return path && IsSameFile(*path, instance.symbol->path);
         });
}

void SwitchSymbol(SchSymbolInst& instance, std::string_view name, const SchematicSheet& sheet) {
  const SymbolData* symbol = Symbols().LookupSymbol(name, StripFileName(sheet.path));
  if (!symbol || symbol == instance.symbol) return;
  // Must run before BindInstance, as it compares with the old symbol. That symbol must not be
  // null, which callers ensure through UsesLibrarySymbol.
  for (const SchAttr& old : instance.symbol->attrs.Records()) {
    const SchAttr* own = instance.attrs.Find(old.id);
    if (!own) continue;
    // A text equal to the old symbol's counts as inherited and is dropped, so that the new
    // symbol's own applies. Value is kept even then.
    const bool hasOldText = old.value && own->value == old.value && old.id != AttrIds().value;
    const AttrWindow* window = own->window == old.window ? symbol->attrs.FindWindow(old.id) : nullptr;
    if (hasOldText) instance.attrs.ClearValue(old.id);
    if (window) instance.attrs.SetWindow(old.id, *window);
  }
  instance.symbolName = name;
  BindInstance(instance, *symbol);
}

}  // namespace orvane
