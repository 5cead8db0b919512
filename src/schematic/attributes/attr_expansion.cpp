/*
 * Turns the raw text of an attribute into its final value. ReferenceExpander replaces the
 * references, taking values from the instance, the symbol or the project, and only then is
 * arithmetic evaluated, since references can supply its operands. Square brackets become
 * parentheses last, so that they are not taken for arithmetic. ExpandInstanceAttrs applies this to
 * the attributes flagged for expansion and stores the results beside the values, which stay
 * unchanged.
 */
#include "schematic/attributes/attr_expansion.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "expr/expression_extent.h"
#include "foundation/calculator.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kMaxReferences = 1025;  // For one value, however they nest.
// Bounds the scans of one text, which ends a constant whose value is a reference to itself.
constexpr int kMaxPasses = 257;

struct Reference {
  bool isConstant = false;
  bool byNumber = false;
  std::string key;           // The name, or the digits.
  std::optional<int> field;  // Counted from 1.

  int Number() const { return ParseInt(key).value_or(-1); }
};

std::string_view TakeDigits(std::string_view& text) {
  const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789"));
  text.remove_prefix(digits.size());
  return digits;
}

// The reference at the start of the text, which then moves past it.
std::optional<Reference> TakeReference(std::string_view& text) {
  // Parsing works on a copy, so a failed attempt leaves the caller's text in place and its first
  // character is then copied as plain text.
  std::string_view rest = text;
  if (rest.starts_with("@.#")) rest.remove_prefix(2);
  if (!rest.starts_with('#') && !rest.starts_with('$')) return std::nullopt;
  Reference reference;
  reference.isConstant = rest.front() == '$';
  rest.remove_prefix(1);

  reference.key = TakeDigits(rest);
  reference.byNumber = !reference.key.empty();
  if (!reference.byNumber) {
    // For "[Width]" the closer is at 6 and the key is the five characters between the brackets.
    const std::size_t closer = rest.starts_with('[') ? FindMatchingBracket(rest) : kNotFound;
    if (closer == kNotFound) return std::nullopt;
    reference.key = rest.substr(1, closer - 1);
    rest.remove_prefix(closer + 1);
  }
  // A backslash without a digit after it stays in the text. A field number that cannot be parsed
  // becomes INT_MAX, which runs out of delimiters and yields an empty field.
  if (rest.size() > 1 && rest[0] == '\\' && IsDigit(rest[1])) {
    rest.remove_prefix(1);
    reference.field = ParseInt(TakeDigits(rest)).value_or(INT_MAX);
  }
  text = rest;
  return reference;
}

std::string_view NthField(std::string_view text, int n) {
  constexpr std::string_view kDelimiters = " ,/:;=";
  for (; n > 1; --n) {
    // Every delimiter ends a field, so neighbours enclose an empty one: in "10u, 2u" field 2 is
    // empty and field 3 is "2u".
    const std::size_t delimiter = text.find_first_of(kDelimiters);
    if (delimiter == kNotFound) return {};
    text.remove_prefix(delimiter + 1);
  }
  return text.substr(0, text.find_first_of(kDelimiters));
}

std::string WithoutQuotesAndBalanced(std::string_view text) {
  std::string result(text);
  std::erase(result, '"');
  // Only the counts matter: "(2*(3+1" gets two closing parentheses. Surplus closing ones are left
  // alone.
  const auto unclosed = std::ranges::count(result, '(') - std::ranges::count(result, ')');
  return unclosed > 0 ? std::string(TrimBlanks(result)) + std::string(unclosed, ')') : result;
}

class ReferenceExpander {
 public:
  ReferenceExpander(const AttrList& instanceAttrs, const AttrList& symbolAttrs, const DesignProject& project)
      : instanceAttrs_(instanceAttrs), symbolAttrs_(symbolAttrs), project_(project) {}

  // A constant's value may hold references of its own, which the next pass meets.
  std::string ExpandRepeatedly(std::string text) {
    bool replaced = true;
    for (int pass = 0; replaced && pass < kMaxPasses; ++pass) {
      // Only inserted text that is not empty asks for another pass, so references that resolve to
      // nothing cannot keep the loop going.
      replaced = false;
      text = ExpandOnce(WithoutQuotesAndBalanced(text), replaced);
    }
    return text;
  }

 private:
  std::string ExpandOnce(std::string_view text, bool& replaced) {
    std::string expanded;
    while (!text.empty()) {
      if (const std::optional<Reference> reference = TakeReference(text)) {
        const std::string value = Resolve(*reference);
        // An attribute's value is already fully expanded when its field is taken, but a constant's
        // field is cut from its raw value.
        const std::string_view used = reference->field ? NthField(value, *reference->field) : value;
        expanded += used;
        replaced |= !used.empty();
      } else {
        expanded += text.front();
        text.remove_prefix(1);
      }
    }
    return expanded;
  }

  std::string Resolve(const Reference& reference) {
    // The count belongs to the expander, so nested expansions share it. The equality holds once,
    // which gives a single message; every later reference resolves to nothing, and the recursion
    // unwinds.
    if (referenceCount_++ == kMaxReferences) Report("Infinite recursion detected in attribute", reference);
    if (referenceCount_ > kMaxReferences) return {};
    if (!reference.isConstant) return ExpandRepeatedly(AttributeValue(reference));
    const std::string* value = reference.byNumber ? project_.FindGlobalConstantByNumber(reference.Number())
                                                  : project_.FindGlobalConstant(reference.key);
    return value ? *value : std::string();
  }

  std::string AttributeValue(const Reference& reference) const {
    const int id = reference.byNumber ? reference.Number() : AttrRegistry().AttrIdFromName(reference.key);
    for (const AttrList* attrs : {&instanceAttrs_, &symbolAttrs_}) {
      // An empty value on the instance still hides the symbol's, because FindValue returns null
      // only when there is no value.
      if (const std::string* value = attrs->FindValue(id)) return *value;
    }
    // A name the registry knows but neither list has a value for gives empty text without a
    // message. A number without a value is reported, unless warnings are suppressed, and becomes
    // "0".
    const bool unknown = reference.byNumber || id == kNoAttrId;
    if (unknown && !LiveSettings().suppressNetlistWarnings) Report("Unknown attribute", reference);
    return reference.byNumber ? "0" : "";
  }

  void Report(const char* problem, const Reference& reference) const {
    MsgBoxF("Instance: %s\n\n%s: #[%s]", instanceAttrs_.Value(AttrIds().instName), problem, reference.key);
  }

  const AttrList& instanceAttrs_;
  const AttrList& symbolAttrs_;
  const DesignProject& project_;
  int referenceCount_ = 0;
};

// Whether a "(" that follows this text opens the arguments of an independent source's function.
bool IsSourceFunctionCall(std::string_view before) {
  before = TrimRight(before);
  std::size_t start = before.size();
  while (start > 0 && IsNameStartChar(before[start - 1])) --start;
  // The whole word before the parenthesis has to match, in either case, so a longer name that
  // merely ends in SIN does not count.
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{"PULSE", "SINE", "SIN", "PWL", "EXP", "TBL", "TABLE"},
      [&](std::string_view name) { return EqualsNoCase(before.substr(start), name); });
}

std::string FormatEvaluated(double value, DesignEnvironmentMode mode) {
  // In project mode 2.5 is printed as "2.500" and cut to "2.5", and 4 becomes "4"; other modes
  // keep 15 significant digits.
  if (mode != DesignEnvironmentMode::kProject) return Format("%.15g", value);
  std::string text = Format("%.3f", value);
  if (text.find('.') == kNotFound) return text;
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string EvaluateParentheses(std::string_view text, DesignEnvironmentMode mode) {
  std::string evaluated;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The parenthesis of a source function is copied and the scan goes on inside it, so "PULSE(0
    // (2*3))" becomes "PULSE(0 6)".
    const bool opensArithmetic = text[i] == '(' && !IsSourceFunctionCall(text.substr(0, i));
    const std::size_t closer = opensArithmetic ? FindMatchingBracket(text.substr(i)) : kNotFound;
    if (closer == kNotFound) {
      evaluated += text[i];
      continue;
    }
    const std::string_view arithmetic = text.substr(i, closer + 1);
    ExprCalculator calculator;
    evaluated += calculator.Evaluate(arithmetic) ? FormatEvaluated(calculator.Result(), mode) : arithmetic;
    // The whole group is skipped even when it could not be evaluated, so groups nested in it are
    // not tried on their own.
    i += closer;
  }
  return evaluated;
}

}  // namespace

std::string EvaluateAttributeText(std::string_view text, const AttrList& instanceAttrs, const AttrList& symbolAttrs,
                                  const DesignProject& project) {
  ReferenceExpander expander(instanceAttrs, symbolAttrs, project);
  std::string result = EvaluateParentheses(expander.ExpandRepeatedly(std::string(text)), project.mode);
  // Square brackets are how a value keeps parentheses from being evaluated.
  std::ranges::replace(result, '[', '(');
  std::ranges::replace(result, ']', ')');
  return result;
}

void ExpandInstanceAttrs(AttrList& instanceAttrs, const AttrList& symbolAttrs, const DesignProject& project) {
  // Clearing comes before the mode test, so that no old expansion survives when the design
  // environment is off.
  instanceAttrs.ClearExpandedTexts();
  if (project.mode == DesignEnvironmentMode::kOff) return;
  for (const AttrDefinition& definition : AttrRegistry().Definitions()) {
    const int id = definition.id;
    // The expansion reads values and never expanded texts, so the order of the definitions does
    // not affect the results.
    const std::string_view value = (instanceAttrs.FindValue(id) ? instanceAttrs : symbolAttrs).Value(id);
    if (!(definition.flags & kAttrExpand) || value.empty()) continue;
    std::string expanded = EvaluateAttributeText(value, instanceAttrs, symbolAttrs, project);
    // Without a record on the instance the value came from the symbol, so the symbol has a window
    // to copy. Storing the text alone would create a record with a default window.
    if (!instanceAttrs.Find(id)) instanceAttrs.SetWindow(id, *symbolAttrs.FindWindow(id));
    instanceAttrs.SetExpandedText(id, std::move(expanded));
  }
}

}  // namespace orvane
