/*
 * Takes the figures of an instance's last simulation from its power report and lists them as
 * readouts in a form.
 */
#include "databases/editors/run_results.h"

#include "foundation/numbers.h"
#include "schematic/files/instance_results.h"

namespace orvane {

std::optional<RunFigures> LastRunOf(const SchSymbolInst& instance) {
  if (!instance.results || !instance.results->power || instance.results->power->ports.empty()) return std::nullopt;
  return RunFigures{instance.results->power->ports.front(), instance.results->power->averagePower};
}

void AddRunResults(Form& form, const RunFigures& figures, const std::vector<RunResultRow>& rows) {
  constexpr int kTwoDigits = -2;
  Form& group = form.Group("Simulation Results");
  const auto add = [&](const RunResultRow& row) {
    // The inner lambda copies `row`, because the row may be a temporary, as for the RMS current,
    // and the form can ask for the text later.
    group.Readout(row.label, [row] { return FormatNumber(row.value, row.unit, kAutoPrefix, kTwoDigits); });
  };
  add({"RMS Current:", figures.current.rms, "A"});
  for (const RunResultRow& row : rows) add(row);
  add({"Power Dissipation:", figures.averagePower, "W"});
}

}  // namespace orvane
