/*
 * Reads one .meas line in a single pass from left to right and checks that its parts fit together.
 * ParseMeasLine tests the command word, puts quoted and braced expressions into parentheses and
 * hands the text to a MeasParser, which cuts clause after clause off the front of `rest_`.
 * CheckMeasStatement then rejects mixtures of a point and an interval. CollectMeasLine wraps all
 * this for a script: it stores the statement and turns errors and ignored words into report text.
 */
#include "waveform/meas/meas_statement.h"

#include <algorithm>
#include <utility>

#include "expr/expression_extent.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

template <class Value>
using Keyword = std::pair<std::string_view, Value>;

constexpr Keyword<AnalysisKindOfData> kAnalyses[] = {
    {"AC", AnalysisKindOfData::kAc},     {"DC", AnalysisKindOfData::kDc}, {"OP", AnalysisKindOfData::kOp},
    {"TRAN", AnalysisKindOfData::kTran}, {"TF", AnalysisKindOfData::kTf}, {"NOISE", AnalysisKindOfData::kNoise},
};

constexpr Keyword<MeasFunction::Kind> kFunctions[] = {
    {"AVG", MeasFunction::kAvg},        {"MAX", MeasFunction::kMax},   {"MIN", MeasFunction::kMin},
    {"PP", MeasFunction::kPp},          {"RMS", MeasFunction::kRms},   {"INTEG", MeasFunction::kInteg},
    {"INTEGRAL", MeasFunction::kInteg}, {"FIND", MeasFunction::kFind}, {"DERIV", MeasFunction::kDeriv},
};

constexpr Keyword<MeasCondition::Kind> kDirections[] = {
    {"RISE", MeasCondition::kRise}, {"FALL", MeasCondition::kFall}, {"CROSS", MeasCondition::kCross}};

constexpr Keyword<ComplexFormat> kComplexFormats[] = {
    {"polar", ComplexFormat::kPolar}, {"cartesian", ComplexFormat::kCartesian}, {"bode", ComplexFormat::kBode}};

// A linear search in any letter case; the first matching row wins.
template <class Value, size_t kCount>
std::optional<Value> LookUp(const Keyword<Value> (&table)[kCount], std::string_view word) {
  for (const auto& [keyword, value] : table) {
    if (EqualsNoCase(keyword, word)) return value;
  }
  return std::nullopt;
}

// An equals sign counts as a blank, so "AT=1n" and "AT 1n" read the same.
bool IsValueDelimiter(char c) { return IsSpace(c) || c == '='; }

class MeasParser {
 public:
  MeasParser(std::string_view text, std::vector<IgnoredWords>& ignored) : rest_(text), ignored_(ignored) {}

  // The analysis is optional: in ".meas tran x ..." the first word is taken as the analysis and
  // "x" as the name, in ".meas x ..." the name comes first and the analysis stays kAny. The result
  // is moved out, so a parser serves for one statement.
  MeasStatement ParseMeasStatement() {
    statement_.name = NextToken(rest_);
    if (const auto analysis = LookUp(kAnalyses, statement_.name)) {
      statement_.analysis = *analysis;
      statement_.name = NextToken(rest_);
    }
    for (SkipBlanksAndEquals(); !rest_.empty(); SkipBlanksAndEquals()) ParseClause();
    return std::move(statement_);
  }

 private:
  void SkipBlanksAndEquals() { rest_ = {std::ranges::find_if_not(rest_, IsValueDelimiter), rest_.end()}; }

  // Takes the keyword only when a blank or an equals sign follows it, so "TD" does not match the
  // start of "TDX", nor a "TD" that ends the text. On a mismatch nothing but leading blanks is
  // gone, so callers can try one keyword after another.
  bool TakeKeyword(std::string_view keyword) {
    rest_ = TrimLeft(rest_);
    if (rest_.size() <= keyword.size() || !IsPrefixNoCase(keyword, rest_) || !IsValueDelimiter(rest_[keyword.size()])) {
      return false;
    }
    rest_.remove_prefix(keyword.size());
    SkipBlanksAndEquals();
    return true;
  }

  // Needs no delimiter behind the word, unlike TakeKeyword: it ends at the first character that
  // can't start a name. Where the text begins with such a character, the whole token is taken
  // instead.
  std::string_view NextMeasWord() {
    const std::string_view word = {rest_.begin(), std::ranges::find_if_not(rest_, IsNameStartChar)};
    rest_.remove_prefix(word.size());
    return word.empty() ? NextToken(rest_) : word;
  }

  // A function keyword without an expression adds nothing, so a statement can end up with no
  // functions.
  void AddMeasFunction(MeasFunction::Kind kind) {
    std::string expression = NextExprWord(rest_);
    if (!expression.empty()) statement_.functions.push_back({kind, std::move(expression)});
  }

  MeasCondition ParseAbscissa() { return {.kind = MeasCondition::kAt, .at = NextExprWord(rest_)}; }

  // Words that are no keywords are passed over, and so are GOAL, MINVAL and WEIGHT with their values.
  void ParseClause() {
    // PARAM sets a point of its own, which makes the statement a point measurement and so lets it
    // pass CheckMeasStatement without AT or WHEN.
    if (TakeKeyword("PARAM")) {
      AddMeasFunction(MeasFunction::kParam);
      statement_.point.kind = MeasCondition::kLastPoint;
      // Ends the loop in ParseMeasStatement: text behind the expression is neither parsed nor
      // reported as ignored.
      rest_ = {};
    } else if (TakeKeyword("AT")) {
      statement_.point = ParseAbscissa();
    } else {
      // Kept from before the word is cut off, because Ignore needs the place where a run begins.
      const char* const start = rest_.data();
      const std::string_view written = NextMeasWord();
      const std::string word = ToUpper(written);
      if (word == "TRIG") {
        statement_.trigger = ParseMeasCondition();
      } else if (word == "TARG") {
        statement_.target = ParseMeasCondition();
      } else if (word == "WHEN") {
        // WHEN and AT fill the same `point`, just as FROM shares `trigger` with TRIG and TO shares
        // `target` with TARG; the one written later stands.
        statement_.point = ParseCrossing();
      } else if (word == "FROM") {
        statement_.trigger = ParseAbscissa();
      } else if (word == "TO") {
        statement_.target = ParseAbscissa();
      } else if (const auto function = LookUp(kFunctions, word)) {
        AddMeasFunction(*function);
      } else if (word == "GOAL" || word == "MINVAL" || word == "WEIGHT") {
        SkipBlanksAndEquals();
        NextMeasWord();
      } else {
        // Returns before the reset below, so that `ignoredFrom_` survives and the next unknown
        // word extends this run. Any clause that is understood closes it.
        return Ignore(start, written);
      }
    }
    ignoredFrom_ = nullptr;
  }

  // Words passed over one after another make one run.
  void Ignore(const char* start, std::string_view word) {
    if (!ignoredFrom_) {
      ignoredFrom_ = start;
      ignored_.push_back({std::string(word)});
    }
    ignored_.back().text.assign(ignoredFrom_, rest_.data());
  }

  // The part behind TRIG or TARG: either "AT" with an abscissa, or a crossing with or without the
  // word WHEN before it.
  MeasCondition ParseMeasCondition() {
    SkipBlanksAndEquals();
    if (TakeKeyword("AT")) return ParseAbscissa();
    TakeKeyword("WHEN");
    return ParseCrossing();
  }

  // Reads an expression, a value with or without VAL before it, and then options in any order.
  // "V(a) VAL=0.5 TD=1u RISE=2" gives the value "0.5", the delay "1u", the kind kRise and the
  // count 2. Without a direction it remains kCross with the count 1.
  MeasCondition ParseCrossing() {
    MeasCondition condition = {.kind = MeasCondition::kCross, .expression = NextExprWord(rest_)};
    TakeKeyword("VAL");
    condition.value = NextExprWord(rest_);
    while (ParseCrossingOption(condition)) {
    }
    return condition;
  }

  // Returns false when no option follows; the keyword found there is left for ParseClause.
  bool ParseCrossingOption(MeasCondition& condition) {
    if (TakeKeyword("TD")) {
      condition.delay = NextExprWord(rest_);
      return true;
    }
    for (const auto& [keyword, kind] : kDirections) {
      if (!TakeKeyword(keyword)) continue;
      const std::string_view count = NextToken(rest_);
      condition.kind = kind;
      condition.count = EqualsNoCase(count, "LAST") ? MeasCondition::kLast : RoundToInt(ParseScaledValue(count));
      // Counting starts at 1, so "RISE=0" means the first rise. LAST is -1 and is not touched.
      if (condition.count == 0) condition.count = 1;
      return true;
    }
    return false;
  }

  std::string_view rest_;
  MeasStatement statement_;
  std::vector<IgnoredWords>& ignored_;
  const char* ignoredFrom_ = nullptr;  // The start of the run of words being passed over.
};

std::string CheckMeasStatement(const MeasStatement& statement) {
  const bool atPoint = statement.IsPointMeasurement();
  if (atPoint && statement.trigger.kind != MeasCondition::kNone)
    return "Both a point and interval trigger are specified.";
  if (atPoint && statement.target.kind != MeasCondition::kNone)
    return "Both a point and interval target are specified.";
  for (const MeasFunction& function : statement.functions) {
    // Relies on the order of MeasFunction::Kind: kParam, kFind and kDeriv need a point and must
    // stay behind the kinds that need an interval. AVG with AT is rejected as not measurable at a
    // point, FIND without AT or WHEN as not possible over an interval.
    const bool needsPoint = function.kind >= MeasFunction::kParam;
    if (needsPoint == atPoint) continue;
    return Format(atPoint ? "%s can not be measured at a point." : "%s can not be evaluated over an interval.",
                  MeasFunctionName(function.kind));
  }
  return "";
}

std::string QuotesToParentheses(std::string_view text) {
  return ReplaceAll(ReplaceAll(QuotesToBraces(text), "{", "("), "}", ")");
}

}  // namespace

std::optional<ComplexFormat> FindComplexFormat(std::string_view name) { return LookUp(kComplexFormats, name); }

std::string_view MeasFunctionName(MeasFunction::Kind kind) {
  // kInteg has two rows and the first is returned, so "INTEG" must stay before "INTEGRAL" in the
  // table. kParam has no row and gives "".
  const auto* row = std::ranges::find(kFunctions, kind, &Keyword<MeasFunction::Kind>::second);
  return row == std::end(kFunctions) ? "" : row->first;
}

std::optional<MeasStatement> ParseMeasLine(std::string_view line, std::string& error,
                                           std::vector<IgnoredWords>& ignored) {
  error.clear();
  const std::string command = ToLower(NextToken(line));
  // Tests only the beginning, so ".measure" passes too.
  if (!command.starts_with(".meas") && !command.starts_with(",meas") && !command.starts_with(".,meas")) {
    return std::nullopt;
  }
  // The parser holds a view of the temporary text, which lives until the end of this statement.
  // Construction and parsing must therefore stay in one expression; the results are copies and
  // outlive it.
  MeasStatement statement = MeasParser(QuotesToParentheses(line), ignored).ParseMeasStatement();
  if (statement.name.empty()) return std::nullopt;
  error = CheckMeasStatement(statement);
  return error.empty() ? std::optional(std::move(statement)) : std::nullopt;
}

std::string CollectMeasLine(std::string_view line, ComplexFormat format, std::vector<MeasStatement>& statements) {
  std::string error;
  std::vector<IgnoredWords> ignored;
  if (auto statement = ParseMeasLine(line, error, ignored)) {
    // Each statement carries the format given with its line, so lines collected under different
    // formats keep their own.
    statement->complexFormat = format;
    statements.push_back(std::move(*statement));
  }
  std::string report = error.empty() ? "" : Format("  Error: %s\n", error);
  for (const auto& [word, text] : ignored) {
    AppendFormat(report, "  Warning: .meas knows no word \"%s\"; ignored \"%s\".\n", word, text);
  }
  return report.empty() ? "" : Format("%s\n%s", line, report);
}

}  // namespace orvane
