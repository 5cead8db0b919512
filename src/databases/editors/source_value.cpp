/*
 * Takes the text of a source apart into fields and puts it together again. Parsing works by
 * removal: each step takes its words out of one KeyedLine, and what is left at the end goes to
 * `otherWords`, which composing puts back behind the value. The steps therefore depend on their
 * order, with the function first and the bare DC value last. Composing spreads the result over
 * three texts, for the value, the AC part and the parasitics.
 */
#include "databases/editors/source_value.h"

#include <algorithm>
#include <cstdint>

#include "databases/editors/keyed_line.h"
#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

using enum SourceFunctionKind;

constexpr size_t kAnyCount = SIZE_MAX;

// A kind may have several rows, of which the first is used for writing, so TABLE(...) is read but
// comes back as TBL(...). kNone and kPwlFile have no row and must be dealt with before a lookup by
// kind.
struct SourceFunction {
  SourceFunctionKind kind;
  const char* keyword;
  size_t parameterCount;
};

// In the order in which they are looked for. The first spelling of each is the one written.
constexpr SourceFunction kFunctions[] = {
    {kPulse, "PULSE", 8}, {kSine, "SINE", 7},       {kSine, "SIN", 7},          {kExp, "EXP", 6},
    {kSffm, "SFFM", 5},   {kPwl, "PWL", kAnyCount}, {kTable, "TBL", kAnyCount}, {kTable, "TABLE", kAnyCount}};

// Looks at the first character only: "5k", "-1" and "{Vdd}" are values, "Vdd" is not.
bool IsValueWord(std::string_view word) {
  return !word.empty() && std::string_view("{'0123456789.+-").find(word.front()) != kNotFound;
}

// The group must start with its opening parenthesis; the closing one may be missing.
std::string_view InsideParentheses(std::string_view group) {
  group.remove_prefix(1);
  if (group.ends_with(')')) group.remove_suffix(1);
  return group;
}

// Takes the values from a place on, until there are enough. In parentheses a bare name is a value too, and what else
// they hold joins the other words.
struct ValueCollector {
  // The recursion adds to the same `values`, so `most` limits the values inside and outside
  // parentheses together. With a limit of 2, "(1 90 5)" gives 1 and 90, and the 5 goes to
  // `otherWords`.
  void Collect(KeyedLine& line, KeyedLine::Place place, bool inParentheses = false) {
    while (values.size() < most && !line.Word(place).empty()) {
      const std::string_view word = line.Word(place);
      if (word.starts_with('(')) {
        line.Drop(place++);
        KeyedLine inside(InsideParentheses(word));
        Collect(inside, 0, true);
        AppendItem(otherWords, inside.Rest());
      } else if (IsValueWord(word) || (inParentheses && !line.IsKey(place))) {
        values.emplace_back(line.TakeAt(place));
      } else {
        return;
      }
    }
  }

  size_t most;
  std::string& otherWords;
  std::vector<std::string> values = {};
};

std::vector<std::string> TakeValues(KeyedLine& line, KeyedLine::Place place, size_t most, std::string& otherWords) {
  ValueCollector collector{most, otherWords};
  collector.Collect(line, place);
  return collector.values;
}

// Reads "PWL file=name" and "PWL(file=name)" from behind the keyword.
bool TakePwlFile(KeyedLine& line, KeyedLine::Place place, SourceValue& source) {
  const std::string_view word = line.Word(place);
  if (word.starts_with('(')) {
    KeyedLine inside(InsideParentheses(word));
    // A false result leaves both the line and the source as they were, because the group is read
    // from a separate line and dropped only on success. The caller can then read the same words as
    // a list of points.
    if (!TakePwlFile(inside, 0, source)) return false;
    line.Drop(place);
    AppendItem(source.otherWords, inside.Rest());
    return true;
  }
  if (!EqualsNoCase(word, "file")) return false;
  source.function = kPwlFile;
  source.pwlFile = line.TakeValue("file");
  if (source.pwlFile.starts_with('"')) source.pwlFile = Format("\"%s\"", WithoutQuotes(source.pwlFile));
  return true;
}

void ParseSourceFunction(KeyedLine& line, SourceValue& source) {
  // The order of kFunctions decides which keyword is tried first, not the order in the text. If
  // none is found, the function stays kNone.
  for (const SourceFunction& function : kFunctions) {
    const std::optional<KeyedLine::Place> place = line.Find(function.keyword);
    if (!place) continue;
    line.Drop(*place);
    if (function.kind == kPwl && TakePwlFile(line, *place + 1, source)) return;
    source.function = function.kind;
    return source.SetPointValues(TakeValues(line, *place + 1, function.parameterCount, source.otherWords));
  }
}

// Takes the keyword and gives `count` texts. The first value may be a bare name.
std::vector<std::string> TakeKeywordValues(KeyedLine& line, std::string_view keyword, size_t count,
                                           std::string& otherWords) {
  std::vector<std::string> values;
  if (const std::optional<KeyedLine::Place> place = line.Find(keyword)) {
    KeyedLine::Place next = *place + 1;
    values = TakeValues(line, next, count, otherWords);
    // Reached when no value follows, as in "DC Vdd". If this finds nothing either, the keyword
    // stays in the line.
    if (values.empty() && !line.IsKey(next) && !line.Word(next).empty()) values.emplace_back(line.TakeAt(next));
    if (!values.empty()) line.Drop(*place);
  }
  // Callers index the result directly, so it has `count` texts even when the keyword is absent.
  values.resize(count);
  return values;
}

void ParseAcValue(KeyedLine& line, SourceValue& source) {
  const std::vector<std::string> values = TakeKeywordValues(line, "ac", 2, source.otherWords);
  const std::string amplitude = line.TakeValue("acmag");
  const std::string phase = line.TakeValue("acphase");
  // The named forms win over the positional ones: "AC 1 acmag=2" gives the amplitude 2. Both are
  // taken from the line in either case, so neither turns up among the other words.
  source.acAmplitude = amplitude.empty() ? values[0] : amplitude;
  source.acPhase = phase.empty() ? values[1] : phase;
}

void ParseDcValue(KeyedLine& line, SourceValue& source) {
  source.dcValue = TakeKeywordValues(line, "dc", 1, source.otherWords).front();
  KeyedLine::Place first = 0;
  // Without the keyword, the first word left is the value. This is why AC is parsed before: in "AC
  // 1" the word AC would otherwise become the DC value.
  if (source.dcValue.empty() && !line.IsKey(first)) source.dcValue = line.TakeAt(first);
}

std::string FunctionOnlyText(const SourceValue& source) {
  if (source.function == kPwlFile) return "PWL file=" + source.pwlFile;
  const SourceFunction& function = *std::ranges::find(kFunctions, source.function, &SourceFunction::kind);
  std::vector<std::string> values(source.parameters.begin(),
                                  source.parameters.begin() + std::min(function.parameterCount, kSourceParameterCount));
  while (!values.empty() && IsBlank(values.back())) values.pop_back();
  std::string list;
  // A blank in the middle is written as 0 to keep the later values in their places, while blanks
  // at the end are dropped: 0, 5, blank, 1n becomes PULSE(0 5 0 1n).
  for (const std::string& value : values) AppendItem(list, IsBlank(value) ? "0" : TrimBlanks(value));
  if (source.HasPointList()) AppendItem(list, Join(source.extraValues, " "));
  return Format("%s(%s)", function.keyword, list);
}

std::string FunctionText(const SourceValue& source) {
  if (source.function == kNone) return std::string(TrimBlanks(source.dcValue));
  if (!source.dcBesideFunction || IsBlank(source.dcValue)) return FunctionOnlyText(source);
  return Format("DC %s %s", TrimBlanks(source.dcValue), FunctionOnlyText(source));
}

}  // namespace

// Gives at least eight texts, with the unused parameters as blanks.
std::vector<std::string> SourceValue::PointValues() const {
  std::vector<std::string> values(parameters.begin(), parameters.end());
  values.insert(values.end(), extraValues.begin(), extraValues.end());
  return values;
}

void SourceValue::SetPointValues(const std::vector<std::string>& values) {
  const auto split = values.begin() + std::min(values.size(), kSourceParameterCount);
  // Clears what a longer list left behind: three new values leave five parameters empty. Of ten
  // values, eight become parameters and two go to extraValues.
  parameters.fill({});
  std::copy(values.begin(), split, parameters.begin());
  extraValues.assign(split, values.end());
}

SourceValue ParseSourceValue(std::string_view text, bool isVoltage) {
  // What follows a semicolon is ignored. Without one, find() gives npos and the whole text is
  // used.
  KeyedLine line(text.substr(0, text.find(';')));
  SourceValue source{.isVoltage = isVoltage};
  ParseSourceFunction(line, source);
  if (isVoltage) {
    source.seriesResistance = line.TakeValue("Rser");
    source.parallelCapacitance = line.TakeValue("Cpar");
  } else {
    source.isLoad = line.TakeFlag("load");
  }
  ParseAcValue(line, source);
  ParseDcValue(line, source);
  // Has to wait for the function and the DC value, both of which it tests.
  source.dcBesideFunction = source.function != kNone && !source.dcValue.empty();
  AppendItem(source.otherWords, line.Rest());
  return source;
}

SourceTexts ComposeSourceValue(const SourceValue& source) {
  SourceTexts texts{.value = FunctionText(source)};
  AppendItem(texts.value, source.otherWords);
  if (!IsBlank(source.acAmplitude)) {
    texts.ac = Format("AC %s", TrimBlanks(source.acAmplitude));
    AppendItem(texts.ac, TrimBlanks(source.acPhase));
  }
  if (source.isVoltage) {
    AppendKeyedItem(texts.parasitics, "Rser", source.seriesResistance);
    AppendKeyedItem(texts.parasitics, "Cpar", source.parallelCapacitance);
  } else if (source.isLoad && source.function != kTable) {
    texts.parasitics = "load";
  }
  return texts;
}

bool IsPwlWithRepeatOrScale(std::string_view text) {
  // The words count only from "PWL" on, not when they stand before it.
  const size_t start = FindNoCase(text, "PWL");
  if (start == kNotFound) return false;
  return std::ranges::any_of(std::array{"REPEAT", "time_scale_factor", "value_scale_factor"},
                             [&](const char* word) { return ContainsNoCase(text.substr(start), word); });
}

}  // namespace orvane
