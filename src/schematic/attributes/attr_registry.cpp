/*
 * Parses attribute definitions into one table and answers lookups between names, ids and window
 * numbers by scanning it. Definition text, built-in or from a project, passes through
 * ParseDefinitionText and then Replace, which keeps ids and names unique. FinishAttributeRegistry
 * sorts the table and fills in help texts and well-known ids, so it has to run after the
 * definitions are loaded. The program's registry is a function-local static that
 * StartAttributeRegistry overwrites as a whole. A second static holds the built-in table alone,
 * and project definitions are checked against it.
 */
#include "schematic/attributes/attr_registry.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "foundation/messages.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_help.h"
#include "schematic/attributes/builtin_attrs.h"

namespace orvane {
namespace {

// Ids up to here are the user's to edit, and may stand for their names in a file.
constexpr int kLastOrdinaryAttrId = 1024;

bool IsDefSubName(std::string_view name) { return EqualsNoCase(name, "Def_Sub") || EqualsNoCase(name, "DefSubstrate"); }

// Removes the leading run of digits even when the number overflows int, since from_chars still
// moves past all of them. The result is absent then, as it is when the text does not begin with a
// digit; a sign is not accepted.
std::optional<int> TakeDigits(std::string_view& text) {
  if (text.empty() || !IsDigit(text.front())) return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  text.remove_prefix(end - text.data());
  return error == std::errc() ? std::optional(number) : std::nullopt;
}

// Consumes everything up to the first digit, so '=' and blanks are skipped along with the flags. A
// flag's bit is its position in kAttrFlagCharacters, which must stay in step with AttrFlag: "$*"
// has positions 2 and 3, giving 4 | 8 = 12.
unsigned TakeFlags(std::string_view& text) {
  unsigned flags = 0;
  for (; !text.empty() && !IsDigit(text.front()); text.remove_prefix(1)) {
    const std::size_t bit = kAttrFlagCharacters.find(text.front());
    if (bit != kNotFound) flags |= 1U << bit;
  }
  return flags;
}

}  // namespace

bool IsSameAttrName(std::string_view a, std::string_view b) {
  return EqualsNoCase(a, b) || (IsDefSubName(a) && IsDefSubName(b));
}

void AttributeRegistry::LoadBuiltinAttrDefinitions() {
  for (const std::string_view text : kBuiltinAttrDefinitions) ParseAttrDefinition(text);
}

void AttributeRegistry::ParseAttrDefinition(std::string_view text) {
  if (std::optional<AttrDefinition> definition = ParseDefinitionText(text)) Replace(std::move(*definition));
}

// An empty result means that the definition was taken or that the text held none; text without a
// name or an id is passed over silently.
std::optional<std::string> AttributeRegistry::ParseProjectAttrDefinition(std::string_view text) {
  std::optional<AttrDefinition> definition = ParseDefinitionText(text);
  if (!definition) return std::nullopt;
  // The comparison is with the built-in table after its own replacements. "SpiceStop = 49" is
  // refused because QArea took id 49 there, while id 14 is free because the later Ne moved to 173.
  const AttrDefinition* builtin = BuiltinAttrRegistry().FindAttrDefinition(definition->id);
  if (builtin && !IsSameAttrName(builtin->name, definition->name)) {
    return Format("The id %d is that of the attribute %s, which it would take from every part.", definition->id,
                  builtin->name);
  }
  Replace(std::move(*definition));
  return std::nullopt;
}

std::optional<AttrDefinition> AttributeRegistry::ParseDefinitionText(std::string_view text) {
  text = TrimBlanks(text.substr(0, text.find(';')));
  AttrDefinition definition;
  // The name is cut off before any digit is looked for, so a digit in it cannot become the id:
  // "Area1 = $*126,126" gives flags 12, id 126 and window 126.
  definition.name = text.substr(0, text.find_first_of("= \t\n\v\f\r"));
  text.remove_prefix(definition.name.size());
  definition.flags = TakeFlags(text);
  // A minus sign has already been consumed as the read-only flag, so "-10000" means id 10000. An
  // id that overflows counts as missing, and the definition is dropped.
  definition.id = TakeDigits(text).value_or(kNoAttrId);
  while (!text.empty() && (IsSpace(text.front()) || text.front() == ',')) text.remove_prefix(1);
  definition.windowNumber = TakeDigits(text).value_or(kNoAttrWindow);
  if (definition.name.empty() || definition.id == kNoAttrId) return std::nullopt;
  return definition;
}

// One definition can displace two entries, one with its id and another with its name. Erasing and
// appending move the entries, so pointers and name views from earlier lookups must not be kept
// across this call.
void AttributeRegistry::Replace(AttrDefinition definition) {
  std::erase_if(definitions_, [&](const AttrDefinition& earlier) {
    return earlier.id == definition.id || IsSameAttrName(earlier.name, definition.name);
  });
  definitions_.push_back(std::move(definition));
}

const AttributeRegistry& AttributeRegistry::BuiltinAttrRegistry() {
  // This registry is never finished: it is unsorted and has no well-known ids, which is enough for
  // a lookup by id. Its initializer must not reach ParseProjectAttrDefinition, which would enter
  // this function again while the static is being built.
  static const AttributeRegistry builtin = [] {
    AttributeRegistry registry;
    registry.LoadBuiltinAttrDefinitions();
    return registry;
  }();
  return builtin;
}

void AttributeRegistry::FinishAttributeRegistry() {
  std::ranges::sort(definitions_, {}, &AttrDefinition::id);
  for (AttrDefinition& definition : definitions_) {
    definition.helpText = RegistryHelpText(definition.name);
    // The read-only flag lasts only above the limit: Prefix (8) loses it here, Description (10000)
    // keeps it.
    if (definition.id <= kLastOrdinaryAttrId) definition.flags &= ~kAttrReadOnly;
    if (EqualsNoCase(definition.name, "SpiceLine3")) definition.name = "SpiceLine3";
  }
  // Comes last because the ids are looked up by name in the finished table.
  InitWellKnownAttrIds();
}

void AttributeRegistry::InitWellKnownAttrIds() {
  using Ids = WellKnownAttrIds;
  static constexpr std::pair<const char*, int Ids::*> kNames[] = {
      {"InstName", &Ids::instName},       {"Type", &Ids::type},
      {"RefName", &Ids::refName},         {"Value", &Ids::value},
      {"Prefix", &Ids::prefix},           {"SpiceModel", &Ids::spiceModel},
      {"SpiceLine", &Ids::spiceLine},     {"SpiceLine2", &Ids::spiceLine2},
      {"Def_Sub", &Ids::defSub},          {"Value2", &Ids::value2},
      {"Description", &Ids::description}, {"ModelFile", &Ids::modelFile},
  };
  for (const auto& [name, id] : kNames) {
    wellKnownIds_.*id = AttrIdFromName(name);
    // A missing name leaves kNoAttrId in its field and is reported, and the loop goes on with the
    // others.
    if (wellKnownIds_.*id == kNoAttrId) MsgBoxF("Trouble inializing symbol\nattribute ID for \"%s\"", name);
  }
}

const AttrDefinition* AttributeRegistry::FindAttrDefinition(int id) const {
  const auto found = std::ranges::find(definitions_, id, &AttrDefinition::id);
  return found == definitions_.end() ? nullptr : &*found;
}

std::vector<int> AttributeRegistry::DefinedIds(std::initializer_list<int> ids) const {
  std::vector<int> defined;
  for (const int id : ids) {
    if (FindAttrDefinition(id)) defined.push_back(id);
  }
  return defined;
}

const AttrDefinition* AttributeRegistry::FindAttrDefinitionByName(std::string_view name) const {
  const auto found =
      std::ranges::find_if(definitions_, [&](const AttrDefinition& entry) { return IsSameAttrName(name, entry.name); });
  return found == definitions_.end() ? nullptr : &*found;
}

// A defined name goes before a number. Comparing with to_string admits only the plain spelling:
// "8" finds id 8, but "08" and "8x" do not.
int AttributeRegistry::AttrIdFromName(std::string_view name) const {
  if (const AttrDefinition* definition = FindAttrDefinitionByName(name)) return definition->id;
  std::string_view digits = name;
  const int id = TakeDigits(digits).value_or(kNoAttrId);
  const bool isPlainId = id < kLastOrdinaryAttrId && name == std::to_string(id);
  return isPlainId && FindAttrDefinition(id) ? id : kNoAttrId;
}

int AttributeRegistry::AttrIdFromWindowNumber(int windowNumber) const {
  // Entries without a window all carry kNoAttrWindow, so searching for it would return the first
  // of them.
  if (windowNumber == kNoAttrWindow) return kNoAttrId;
  const auto found = std::ranges::find(definitions_, windowNumber, &AttrDefinition::windowNumber);
  return found == definitions_.end() ? kNoAttrId : found->id;
}

int AttributeRegistry::AttrWindowFromId(int id) const {
  const AttrDefinition* definition = FindAttrDefinition(id);
  return definition ? definition->windowNumber : kNoAttrWindow;
}

std::string_view AttributeRegistry::AttrNameFromId(int id) const {
  const AttrDefinition* definition = FindAttrDefinition(id);
  return definition ? std::string_view(definition->name) : std::string_view();
}

// The first call builds a complete registry from the built-in definitions, so lookups work even
// before StartAttributeRegistry.
AttributeRegistry& LiveAttrRegistry() {
  static AttributeRegistry registry = [] {
    AttributeRegistry builtin;
    builtin.LoadBuiltinAttrDefinitions();
    builtin.FinishAttributeRegistry();
    return builtin;
  }();
  return registry;
}

const AttributeRegistry& AttrRegistry() { return LiveAttrRegistry(); }

void StartAttributeRegistry(const std::function<void(AttributeRegistry&)>& addDefinitions) {
  // Built aside and moved in only when complete, so lookups made while addDefinitions runs still
  // see the previous registry. The move replaces its entries, which ends the life of pointers and
  // views into them.
  AttributeRegistry registry;
  registry.LoadBuiltinAttrDefinitions();
  if (addDefinitions) addDefinitions(registry);
  registry.FinishAttributeRegistry();
  LiveAttrRegistry() = std::move(registry);
}

// Does not finish the registry: new entries stay at the end, without help text, until
// FinishAttributeRegistry runs.
void ReadSymAttrNamesSection(std::string_view text, AttributeRegistry& registry, std::string_view source) {
  bool inSection = false;
  int number = 0;
  for (const std::string_view raw : SplitLines(text)) {
    // Blank and comment lines count too, so that a reported number matches the line in the file.
    ++number;
    const std::string_view line = TrimLeft(raw);
    if (line.empty() || line.front() == ';' || line.front() == '*') continue;
    if (line.front() == '[') {
      inSection = IsPrefixNoCase("[SymAttrNames]", line);
    } else if (inSection) {
      ReadSymAttrNamesLine(line, registry, source, number);
    }
  }
}

void ReadSymAttrNamesLine(std::string_view line, AttributeRegistry& registry, std::string_view source, int number) {
  if (const std::optional<std::string> refused = registry.ParseProjectAttrDefinition(line)) {
    MsgBoxF("Trouble reading attribute programming!\n\nLine %d of \"%s\":\n\n  %s\n\n%s The line was ignored.", number,
            source, TrimBlanks(line), *refused);
  }
}

}  // namespace orvane
