/*
 * Collects the steps of a run from its log and labels them for display. ParseStepLine keeps one
 * rule that FormatRunLabel relies on: each step has exactly as many values as there are names.
 */
#include "waveform/rawdata/step_list.h"

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {

void ParseStepLine(StepList& list, std::string_view text) {
  constexpr size_t kMostParameters = 6;
  std::vector<std::string> names;
  std::vector<double> values;
  while (!IsBlank(text) && names.size() < kMostParameters) {
    const std::string_view name = text.substr(0, text.find('='));
    // Without an equals sign the name is all the text, and the minimum keeps the removal within
    // it. From "r=1000 temp=27" this leaves "1000 temp=27", then " temp=27" once the value is
    // taken.
    text.remove_prefix(std::min(name.size() + 1, text.size()));
    names.emplace_back(TrimBlanks(name));
    values.push_back(ParseDecimal(NextToken(text)));
  }
  if (list.steps.empty()) list.names = std::move(names);
  if (list.names.empty()) return;
  // Later steps are matched by position, not by name: missing values become 0 and surplus ones are
  // dropped.
  values.resize(list.names.size());
  list.steps.push_back(std::move(values));
}

std::optional<StepList> ReadStepLines(const std::string& logPath) {
  // A log that cannot be read counts as an empty one, so the result is empty too.
  const std::string log = ReadTextFile(logPath).value_or(DecodedText{}).text;
  StepList list;
  for (const std::string_view line : SplitLines(log)) {
    if (line.starts_with(kStepLinePrefix)) ParseStepLine(list, line.substr(kStepLinePrefix.size()));
  }
  return list.steps.empty() ? std::nullopt : std::optional(std::move(list));
}

std::string FormatRunLabel(const StepList& list, std::size_t step) {
  std::vector<std::string> settings;
  // A step beyond the list gives a label without settings.
  for (size_t k = 0; step < list.steps.size() && k < list.names.size(); ++k) {
    std::string name = list.names[k];
    if (name.empty()) continue;
    name[0] = ToUpper(name[0]);
    settings.push_back(name + "=" + FormatNumber(list.steps[step][k], " "));
  }
  return Format("%s  (Run: %d/%d)", Join(settings, " "), step + 1, list.steps.size());
}

}  // namespace orvane
