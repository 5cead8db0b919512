#include "schematic/files/instance.h"

#include <initializer_list>

#include "foundation/text.h"
#include "schematic/files/value_text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr std::size_t kLongestPrefixedName = 250;

char FirstLetter(std::string_view text) { return text.empty() ? kNoSpiceLetter : ToUpper(text.front()); }

std::string_view RawNetlistText(const SchSymbolInst& instance, int id) {
  if (const SchAttr* attr = instance.attrs.Find(id)) {
    if (attr->expandedText) return *attr->expandedText;
    if (attr->value) return *attr->value;
  }
  return instance.symbol ? instance.symbol->attrs.Value(id) : std::string_view();
}

std::string JoinFields(const SchSymbolInst& instance, std::initializer_list<int> ids) {
  std::string fields;
  for (const int id : ids) {
    if (IsNonCommentLine(RawNetlistText(instance, id))) fields += ' ' + GetInstanceAttrNetlistText(instance, id);
  }
  return fields;
}

// The proper form of the scale letter at the start of the text; the letter itself when it has no other.
std::string_view ProperScaleLetter(std::string_view letter, std::string_view text) {
  if (LiveSettings().noGreekMus && MicroSignLength(letter) > 0) return "u";
  if (!LiveSettings().noGreekMus && EqualsNoCase(letter, "u")) return kMicroSign;
  if (letter == "M" && !IsPrefixNoCase("Meg", text)) return "m";
  if (letter == "P") return "p";
  return letter == "N" ? "n" : letter;
}

}  // namespace

std::string_view GetInstanceAttrShownText(const SchSymbolInst& instance, int id) {
  const SchAttr* attr = instance.attrs.Find(id);
  if (attr && attr->expandedText && !attr->expandedText->empty()) return *attr->expandedText;
  return instance.attrs.Value(id);
}

std::string GetInstanceAttrNetlistText(const SchSymbolInst& instance, int id) {
  std::string text = CollapseBlanks(RawNetlistText(instance, id));
  return LiveSettings().noGreekMus ? ReplaceAll(NormalizeMicroSign(text), kMicroSign, "u") : text;
}

std::string NetlistFields(const SchSymbolInst& instance) {
  return JoinFields(instance, {AttrIds().spiceModel}) + NetlistParameterFields(instance);
}

std::string NetlistParameterFields(const SchSymbolInst& instance) {
  const WellKnownAttrIds& ids = AttrIds();
  return JoinFields(instance, {ids.value, ids.value2, ids.spiceLine, ids.spiceLine2});
}

const AttrWindow* FindEffectiveAttrWindow(const SchSymbolInst& instance, int id) {
  const AttrWindow* own = instance.attrs.FindWindow(id);
  return own || !instance.symbol ? own : instance.symbol->attrs.FindWindow(id);
}

Justification GetSymbolWindowJustification(const SchSymbolInst& instance, int id) {
  const AttrWindow* window = instance.symbol ? instance.symbol->attrs.FindWindow(id) : nullptr;
  return window && window->justification > Justification::kNone ? window->justification : Justification::kLeft;
}

std::string_view GetInstancePrefixAttr(const SchSymbolInst& instance) {
  const std::string_view own = instance.attrs.Value(AttrIds().prefix);
  return own.empty() && instance.symbol ? instance.symbol->attrs.Value(AttrIds().prefix) : own;
}

char GetInstancePrefix(const SchSymbolInst& instance) {
  if (GetInstanceSymbolPinCount(instance) == 0 || IsJumper(instance)) return kNoSpiceLetter;
  return FirstLetter(GetInstancePrefixAttr(instance));
}

bool IsJumper(const SchSymbolInst& instance) {
  if (!instance.symbol) return false;
  if (FirstLetter(GetInstancePrefixAttr(instance)) != 'R') return EqualsNoCase(instance.symbol->name, "jumper");
  const std::string fields = NetlistFields(instance);
  return TrimBlanks(StripComment(fields)) == "0";
}

bool IsBlockInstance(const SchSymbolInst& instance) {
  return GetInstanceSymbolPinCount(instance) > 0 && GetInstancePrefixAttr(instance).empty() && !IsJumper(instance);
}

bool IsPinlessMasterInstance(const SchSymbolInst& instance) {
  return instance.symbol && instance.symbol->symbolType == SymbolType::kMaster && instance.symbol->pins.empty();
}

bool IsHiddenTitleBlock(const SchSymbolInst& instance) {
  return IsPinlessMasterInstance(instance) && !LiveSettings().showTitleBox;
}

bool IsValue2SubcktInstance(const SchSymbolInst& instance) {
  if (!instance.symbol) return false;
  const AttrList& attrs = instance.symbol->attrs;
  const WellKnownAttrIds& ids = AttrIds();
  return FirstLetter(attrs.Value(ids.prefix)) == 'X' && !attrs.Value(ids.value2).empty() &&
         attrs.Value(ids.modelFile).empty();
}

bool IsExteriorInstance(const SchSymbolInst& instance) {
  return EqualsNoCase(RawNetlistText(instance, AttrIds().defSub), "exterior");
}

std::string NetlistInstanceName(const SchSymbolInst& instance) {
  const std::string name(GetInstName(instance));
  if (name.size() > kLongestPrefixedName) return name;
  const char prefix = GetInstancePrefix(instance);
  if (prefix == kNoSpiceLetter || prefix == 'X') return 'X' + name;
  return FirstLetter(name) == prefix ? name : prefix + ("§" + name);
}

void NormalizeValueSuffix(SchSymbolInst& instance) {
  const std::string_view value = instance.attrs.Value(AttrIds().value);
  const std::size_t numberEnd = value.find_first_not_of("+-.0123456789eE");
  if (numberEnd == 0 || numberEnd == kNotFound) return;

  const std::string_view rest = value.substr(numberEnd);
  const std::string_view letter = rest.substr(0, std::max<std::size_t>(MicroSignLength(rest), 1));
  const std::string_view proper = ProperScaleLetter(letter, rest);
  if (proper == letter || std::string_view("CEFGHILRV").find(GetInstancePrefix(instance)) == kNotFound) {
    return;
  }
  instance.attrs.SetValue(AttrIds().value, std::string(value).replace(numberEnd, letter.size(), proper));
}

void RotateInstance(SchSymbolInst& instance) {
  Orientation& orientation = instance.transform.orientation;
  orientation = MakeOrientation(QuarterTurns(orientation) + 1, IsMirrored(orientation));
}

void MirrorInstance(SchSymbolInst& instance) {
  instance.transform.orientation = ComposeOrientations(instance.transform.orientation, Orientation::kM0);
}

}  // namespace orvane
