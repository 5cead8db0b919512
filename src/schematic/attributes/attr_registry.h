// The table that ties the names of symbol attributes to the ids under which symbols and instances store them.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr int kNoAttrId = -1;
inline constexpr int kNoAttrWindow = -1;

// Written in a definition as the characters ! - $ * ?
enum AttrFlag : unsigned {
  kAttrExclamation = 1,
  kAttrReadOnly = 2,
  kAttrDollar = 4,
  kAttrExpand = 8,  // References and arithmetic in the value are evaluated in the design environment.
  kAttrQuestion = 16,
};
inline constexpr std::string_view kAttrFlagCharacters = "!-$*?";

struct AttrDefinition {
  std::string name;
  int id = kNoAttrId;
  int windowNumber = kNoAttrWindow;  // What the WINDOW lines of the files call the attribute.
  unsigned flags = 0;
  std::string_view helpText;
};

// The attributes that the program itself gives a meaning.
struct WellKnownAttrIds {
  int instName = kNoAttrId;
  int type = kNoAttrId;
  int refName = kNoAttrId;
  int value = kNoAttrId;
  int value2 = kNoAttrId;
  int prefix = kNoAttrId;
  int spiceModel = kNoAttrId;
  int spiceLine = kNoAttrId;
  int spiceLine2 = kNoAttrId;
  int defSub = kNoAttrId;
  int description = kNoAttrId;
  int modelFile = kNoAttrId;
};

// No two entries share an id or a name.
class AttributeRegistry {
 public:
  void LoadBuiltinAttrDefinitions();

  // Takes "name = flags id[,window] ; comment", replacing the entries of that name or id. Ignores anything else.
  void ParseAttrDefinition(std::string_view text);
  // The same for a definition of a project's settings, which may rename or redefine any attribute but not give the id
  // of a built-in one to another name: the program's own attribute would be lost from every part. Such a definition
  // is not taken, and the reason is returned.
  std::optional<std::string> ParseProjectAttrDefinition(std::string_view text);

  // Sorts the entries by id, attaches their help texts and looks up the well-known ids.
  void FinishAttributeRegistry();

  const std::vector<AttrDefinition>& Definitions() const { return definitions_; }
  const WellKnownAttrIds& WellKnownIds() const { return wellKnownIds_; }

  const AttrDefinition* FindAttrDefinition(int id) const;
  const AttrDefinition* FindAttrDefinitionByName(std::string_view name) const;
  // Those of the ids that have a definition, in their order.
  std::vector<int> DefinedIds(std::initializer_list<int> ids) const;

  // The name may also be the id itself, in plain decimal.
  int AttrIdFromName(std::string_view name) const;
  int AttrIdFromWindowNumber(int windowNumber) const;
  int AttrWindowFromId(int id) const;
  std::string_view AttrNameFromId(int id) const;  // Empty for an unknown id.

 private:
  static std::optional<AttrDefinition> ParseDefinitionText(std::string_view text);
  // The definitions that the program starts from, before any project's.
  static const AttributeRegistry& BuiltinAttrRegistry();
  void Replace(AttrDefinition definition);
  void InitWellKnownAttrIds();

  std::vector<AttrDefinition> definitions_;
  WellKnownAttrIds wellKnownIds_;
};

// The program's registry. It changes only at start-up, and when the user opens a project file of the design
// environment, whose definitions are then appended.
const AttributeRegistry& AttrRegistry();
AttributeRegistry& LiveAttrRegistry();

// Builds the registry afresh: the built-in definitions, then those that `addDefinitions` parses, then completes it.
void StartAttributeRegistry(const std::function<void(AttributeRegistry&)>& addDefinitions);

// Parses the definitions of the [SymAttrNames] section of a settings file, `source`.
void ReadSymAttrNamesSection(std::string_view text, AttributeRegistry& registry, std::string_view source);
// Takes one line of [SymAttrNames], the line `number` of `source`, or reports why not.
void ReadSymAttrNamesLine(std::string_view line, AttributeRegistry& registry, std::string_view source, int number);
inline const WellKnownAttrIds& AttrIds() { return AttrRegistry().WellKnownIds(); }

// "Def_Sub" and "DefSubstrate" are two spellings of one attribute; letter case never matters.
bool IsSameAttrName(std::string_view a, std::string_view b);

}  // namespace orvane
