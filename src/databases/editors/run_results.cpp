#include "databases/editors/run_results.h"

#include "foundation/numbers.h"

namespace orvane {

void AddRunResults(Form& form, const ComponentFigures& figures, const std::vector<RunResultRow>& rows) {
  constexpr int kTwoDigits = -2;
  Form& group = form.Group("Simulation Results");
  const auto add = [&](const RunResultRow& row) {
    group.Readout(row.label, [row] { return FormatNumber(row.value, row.unit, kAutoPrefix, kTwoDigits); });
  };
  add({"RMS Current:", figures.rmsCurrent, "A"});
  for (const RunResultRow& row : rows) add(row);
  add({"Power Dissipation:", figures.averagePower, "W"});
}

}  // namespace orvane
