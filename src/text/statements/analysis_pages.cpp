/*
 * Translates analysis directives between their text and the separate fields of a page. Parse joins
 * continuation lines and lets each page's ParseWords fill its fields; Rebuild goes the other way
 * and writes `text` from the fields. Check reports the first problem it meets, with a pointer to
 * the field or text at fault. The values of a "list" sweep are not kept in fields but stay in
 * `text`, so the DC and noise pages copy them out of the old text while rebuilding.
 */
#include "text/statements/analysis_pages.h"

#include "expr/keywords.h"
#include "foundation/format.h"
#include "foundation/joined_lines.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "text/statements/directive_words.h"

namespace orvane {
namespace {

using Problem = std::optional<DirectiveProblem>;

// By the type of the sweep.
constexpr std::string_view kFrequencySweepWords[] = {"oct", "dec", "lin", "list"};
// Has no entry for a list sweep, which CheckFrequencies handles before it indexes this table.
constexpr std::string_view kPointsQualifiers[] = {" per octave", " per decade", ""};
// The order follows the DC source types and differs from kFrequencySweepWords, so an index for one
// table is wrong for the other.
constexpr std::string_view kDcSweepWords[] = {"lin", "oct", "dec", "list"};

bool HasKeyword(std::string_view text, std::string_view keyword) { return FindKeyword(text, keyword) != kNotFound; }
bool IsExpression(std::string_view field) { return TrimLeft(field).starts_with('{'); }
// The value of an expression in braces is not known here, so it gets the benefit of the doubt.
bool MayBePositive(std::string_view field) { return IsExpression(field) || ParseScaledValue(field) > 0; }
std::string_view OrZero(std::string_view field) { return IsBlank(field) ? "0" : field; }

// `name` as in "Missing start frequency."
Problem CheckPositive(const std::string& field, std::string name) {
  // The problem points at the caller's field, which must outlive it. For "start frequency", an
  // empty field gives "Missing start frequency." and "0" gives "Start frequency must be positive."
  if (!IsNumberStart(field)) return DirectiveProblem{Format("Missing %s.", name), &field};
  if (MayBePositive(field)) return std::nullopt;
  name.front() = ToUpper(name.front());
  return DirectiveProblem{name + " must be positive.", &field};
}

void ParseFrequencies(std::string_view sweepWord, std::string_view words, FrequencyFields& sweep) {
  // Tested before the single letters, since "list" also begins with "l". The number fields are
  // left as they were.
  if (EqualsNoCase(sweepWord, "list")) {
    sweep.type = FrequencyFields::kList;
    return;
  }
  // Octave is the fallback, also for an empty or unknown word. One letter is enough for the other
  // two, so "d" means decade.
  sweep.type = FrequencyFields::kOctave;
  if (IsPrefixNoCase("d", sweepWord)) sweep.type = FrequencyFields::kDecade;
  if (IsPrefixNoCase("l", sweepWord)) sweep.type = FrequencyFields::kLinear;
  for (std::string* field : {&sweep.points, &sweep.start, &sweep.stop}) *field = ReadDirectiveToken(words);
}

std::string FormatFrequencies(const FrequencyFields& sweep) {
  return Format("%s %s %s %s", kFrequencySweepWords[sweep.type], sweep.points, sweep.start, sweep.stop);
}

Problem CheckFrequencyList(const std::string& text) {
  const std::string line = JoinContinuationLines(text);
  std::string_view values = TextAfterList(line);
  const std::string_view first = ReadNumberToken(values);
  // The problem points at `text` and not at `line`, which is gone once this returns. Of the
  // values, the first is the one checked.
  if (first.empty()) return DirectiveProblem{"Missing frequency points after \"list\"", &text};
  if (!MayBePositive(first)) return DirectiveProblem{"Frequecy must be positive.", &text};
  return std::nullopt;
}

Problem CheckFrequencies(const FrequencyFields& sweep, const std::string& text) {
  if (sweep.type == FrequencyFields::kList) return CheckFrequencyList(text);
  if (Problem problem = CheckPositive(sweep.points, Format("number of points%s", kPointsQualifiers[sweep.type]))) {
    return problem;
  }
  if (Problem problem = CheckPositive(sweep.start, "start frequency")) return problem;
  return CheckPositive(sweep.stop, "stop frequency");
}

// Takes the view by value, so reading the word does not advance the caller's.
std::string_view PeekWord(std::string_view words) { return ReadDirectiveToken(words); }

DcSourceFields ReadDcSource(std::string_view& words) {
  DcSourceFields source{.name = std::string(ReadDirectiveToken(words))};
  // The search for the type has no bound of its own: it relies on IsSweepKeyword accepting no word
  // that kDcSweepWords lacks.
  if (IsSweepKeyword(source.name)) {
    while (!EqualsNoCase(source.name, kDcSweepWords[source.type])) ++source.type;
    source.name = source.type == DcSourceFields::kList ? "" : ReadDirectiveToken(words);
  }
  const std::string_view next = PeekWord(words);
  // A parameter sweep has a name of two words: "param R 1 10 1" gives the name "param R" and
  // leaves the numbers. A following "list" is a sweep word, not the parameter's name.
  if (EqualsNoCase(source.name, "param") && !next.empty() && IsLetter(next.front()) && !EqualsNoCase(next, "list")) {
    source.name.append(" ").append(ReadDirectiveToken(words));
  }
  if (EqualsNoCase(PeekWord(words), "list")) {
    source.type = DcSourceFields::kList;
    ReadDirectiveToken(words);
  }
  // List values are passed over without being stored, so that the next source starts at the right
  // word. In "V1 list 1 2 V2 0 5 1" the skipping ends at "V2".
  if (source.type == DcSourceFields::kList) {
    while (!ReadNumberToken(words).empty()) continue;
  } else {
    for (std::string* field : {&source.start, &source.stop, &source.increment}) *field = ReadNumberToken(words);
  }
  return source;
}

Problem CheckDcSource(const DcSourceFields& source, const std::string& text) {
  const std::string_view name = TrimBlanks(source.name);
  // "param R" already says what it is, while "V1" is shown as "source V1".
  const std::string named = Format("%s%s", IsPrefixNoCase("param ", name) ? "" : "source ", name);
  if (source.type == DcSourceFields::kList) {
    const std::string line = JoinContinuationLines(text);
    if (!HasKeyword(line, "list")) return DirectiveProblem{"Missing values after list for " + named, &text};
    if (!IsNumberStart(PeekWord(TextAfterList(line))))
      return DirectiveProblem{"Bad value after list for " + named, &text};
    return std::nullopt;
  }
  if (!IsNumberStart(source.start)) return DirectiveProblem{"Missing starting value for " + named, &source.start};
  if (!IsNumberStart(source.stop)) return DirectiveProblem{"Missing ending value for " + named, &source.stop};
  return std::nullopt;
}

}  // namespace

void AnalysisPage::Parse() {
  const std::string line = JoinContinuationLines(text);
  std::string_view words = line;
  // The directive word is optional here, so bare fields parse too. `words` refers to the local
  // `line`, so ParseWords has to copy whatever it keeps.
  if (IsDirectiveOf(line, Keyword()[1])) ReadDirectiveToken(words);
  ParseWords(words);
}

void AnalysisPage::Complete() {
  TrimInPlace(text);
  // Text typed without its directive word gets it in front, and parsing afterwards brings the
  // fields in line with the new text.
  if (!IsDirectiveOf(text, Keyword()[1])) text = Format("%s %s", Keyword(), text);
  Parse();
}

void TranPage::ParseWords(std::string_view words) {
  steady = HasKeyword(words, "steady");
  startup = HasKeyword(words, "startup");
  step = HasKeyword(words, "step");
  noDiscard = HasKeyword(words, "nodiscard");
  uic = HasKeyword(words, "uic") || HasKeyword(words, "skipbp");

  const std::string_view printStepOrStop = ReadNumberToken(words);
  for (std::string* field : {&stop, &start, &maxStep}) *field = ReadNumberToken(words);
  // A lone number is the stop time: ".tran 10m" sets stop to 10m. With more numbers the first is
  // dropped, so ".tran 0 10m 2m" gives stop 10m and start 2m.
  if (stop.empty()) stop = printStepOrStop;
}

void TranPage::Rebuild() {
  // Settles flags that do not go together: "nodiscard" needs "steady" or "step", and "steady" wins
  // over "step".
  if (!steady && !step) noDiscard = false;
  if (steady) step = false;
  // The numbers are known by position, so a later one forces the earlier ones to be written. Stop
  // 10m and step 1u with no start give ".tran 0 10m 0 1u".
  if (!IsBlank(maxStep)) {
    text = Format(".tran 0 %s %s %s", OrZero(stop), OrZero(start), maxStep);
  } else if (!IsBlank(start)) {
    text = Format(".tran 0 %s %s", OrZero(stop), start);
  } else {
    text = Format(".tran %s", OrZero(stop));
  }
  if (steady) text += " steady";
  if (startup) text += " startup";
  if (step) text += " step";
  if (noDiscard) text += " nodiscard";
  if (uic) text += " uic";
}

Problem TranPage::Check() const {
  if (Problem problem = CheckPositive(stop, "stop time")) return problem;
  // The two times can be compared when both are plain numbers. A start equal to the stop is
  // refused too.
  if (!IsExpression(stop) && !IsExpression(start)) {
    const double startTime = ParseScaledValue(start);
    if (startTime < 0) return DirectiveProblem{"Start time cannot be negative.", &start};
    if (startTime >= ParseScaledValue(stop))
      return DirectiveProblem{"Start time cannot be later than the Stop time.", &start};
  }
  if (IsNumberStart(maxStep) && !MayBePositive(maxStep)) {
    return DirectiveProblem{"Maximum timestep size must be positive if specified.", &maxStep};
  }
  return std::nullopt;
}

void AcPage::ParseWords(std::string_view words) {
  const std::string_view sweepWord = ReadDirectiveToken(words);
  ParseFrequencies(sweepWord, words, sweep);
}

void AcPage::Rebuild() { text = ".ac " + FormatFrequencies(sweep); }

std::vector<std::string> AcPage::TypedFields() const {
  if (sweep.type == FrequencyFields::kList) return {};
  return {sweep.points, sweep.start, sweep.stop};
}

Problem AcPage::Check() const { return CheckFrequencies(sweep, text); }

void DcPage::ParseWords(std::string_view words) {
  bool nameMissed = false;
  for (DcSourceFields& source : sources) {
    source = ReadDcSource(words);
    nameMissed = nameMissed || source.name.empty();
    // Once a source lacks a name, it and those after it keep just name and type, so numbers read
    // out of place do not land in their fields.
    if (nameMissed) source = {.name = source.name, .type = source.type};
  }
}

void DcPage::Rebuild() {
  // The old text is kept because the list values exist nowhere else. `lists` moves past each list
  // as it is copied, so in ".dc V1 list 1 2 V2 list 3 4" the second source gets 3 and 4.
  const std::string old = JoinContinuationLines(text);
  std::string_view lists = old;
  text = ".dc";
  for (const DcSourceFields& source : sources) {
    if (source.name.empty()) continue;
    if (source.type == DcSourceFields::kList) {
      AppendFormat(text, " %s list", source.name);
      lists = TextAfterList(lists);
      while (IsNumberStart(PeekWord(lists))) text.append(" ").append(ReadDirectiveToken(lists));
    } else {
      // Linear is written without a word. The other words go before the name, whereas "list" goes
      // after it.
      if (source.type != DcSourceFields::kLinear) text.append(" ").append(kDcSweepWords[source.type]);
      AppendFormat(text, " %s %s %s %s", source.name, source.start, source.stop, source.increment);
    }
  }
}

std::vector<std::string> DcPage::TypedFields() const {
  std::vector<std::string> fields;
  for (const DcSourceFields& source : sources) {
    // Four entries for each source, named or not, so an entry's position tells its source and
    // field.
    fields.insert(fields.end(), {source.name, source.start, source.stop, source.increment});
  }
  return fields;
}

Problem DcPage::Check() const {
  bool anyNamed = false;
  for (int index = 0; index < std::ssize(sources); ++index) {
    if (IsBlank(sources[index].name)) continue;
    anyNamed = true;
    // Adds the source's index, which CheckDcSource does not know. Unnamed sources are passed over,
    // and it is an error if none has a name.
    if (Problem problem = CheckDcSource(sources[index], text))
      return DirectiveProblem{problem->message, problem->field, index};
  }
  if (!anyNamed) return DirectiveProblem{"Missing source.", &sources.front().name, 0};
  return std::nullopt;
}

void NoisePage::ParseWords(std::string_view words) {
  output.clear();
  input.clear();
  std::string_view word = ReadOutputToken(words);
  for (std::string* field : {&output, &input}) {
    // A sweep word ends the ports early. In ".noise V(out) oct 10 1 1k" the input stays empty, as
    // cleared above, and "oct" is still read as the sweep.
    if (IsSweepKeyword(word)) break;
    *field = word;
    word = ReadDirectiveToken(words);
  }
  ParseFrequencies(word, words, sweep);
}

void NoisePage::Rebuild() {
  const bool hasPorts = !IsBlank(output) && !IsBlank(input);
  if (sweep.type == FrequencyFields::kList) {
    // The new string is complete before it is assigned, so TextAfterList still sees the old text
    // with its values.
    text = Format(".noise %s %s list %s", output, input, TrimLeft(TextAfterList(text)));
  } else if (hasPorts || !IsBlank(sweep.points + sweep.start + sweep.stop)) {
    text = Format(".noise %s %s %s", output, input, FormatFrequencies(sweep));
  } else {
    text = Format(".noise %s %s", output, input);
  }
}

std::vector<std::string> NoisePage::TypedFields() const {
  return {output, input, sweep.points, sweep.start, sweep.stop};
}

Problem NoisePage::Check() const {
  if (output.empty()) return DirectiveProblem{"Missing output.", &output};
  if (input.empty()) return DirectiveProblem{"Missing input.", &input};
  return CheckFrequencies(sweep, text);
}

void TfPage::ParseWords(std::string_view words) {
  output = ReadOutputToken(words);
  source = ReadDirectiveToken(words);
}

// Blanks are taken out so that the output stays one word: "V(a, b)" becomes "V(a,b)".
void TfPage::Rebuild() { text = Format(".tf %s %s", RemoveSpaces(output), source); }

Problem TfPage::Check() const {
  if (output.empty()) return DirectiveProblem{"Missing output.", &output};
  if (source.empty()) return DirectiveProblem{"Missing source.", &source};
  return std::nullopt;
}

std::optional<AnalysisPages::Index> AnalysisPages::IndexFor(std::string_view directive) {
  if (IsDirectiveOf(directive, 'd')) return kDc;
  if (IsDirectiveOf(directive, 'a')) return kAc;
  if (IsDirectiveOf(directive, 'o')) return kOp;
  if (IsDirectiveOf(directive, 'n')) return kNoise;
  if (!IsDirectiveOf(directive, 't')) return std::nullopt;
  // ".tf" and ".tran" share their first letter, so the text from that letter on decides.
  return IsPrefixNoCase("tf", directive.substr(directive.find_first_of("tT"))) ? kTf : kTran;
}

AnalysisPage& AnalysisPages::operator[](int index) {
  // The order must match the Index values, and `index` must lie from 0 to kCount - 1, as it is not
  // checked.
  AnalysisPage* const pages[kCount] = {&tran, &ac, &dc, &noise, &tf, &op};
  return *pages[index];
}

}  // namespace orvane
