/*
 * Asks the user to pick an instance, array member, trace or analysis from a list, and shows
 * warnings about an instance. The selecting functions return no value when the dialog is not
 * accepted, so callers must check before going on.
 */
#include "schematic/editor/choice_dialogs.h"

#include <QListWidget>

#include "expr/bus_names.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "platform/qt_bridge.h"
#include "schematic/files/analysis_directives.h"

namespace orvane {
namespace {

// An empty list returns at once without a dialog, which also keeps the initial index 0 valid.
std::optional<std::string> SelectOne(const std::string& title, const std::vector<std::string>& items) {
  if (items.empty()) return std::nullopt;
  int chosen = 0;
  FormDialog dialog(title);
  dialog.Choice("", items, &chosen);
  return dialog.Run() ? std::optional(items[chosen]) : std::nullopt;
}

std::string AnalysisDescription(const std::string& directive) {
  switch (ClassifyAnalysisDirective(directive)) {
    case AnalysisDirective::kAc: return "Linear A.C. analysis";
    case AnalysisDirective::kDc: return "D.C. sweep";
    case AnalysisDirective::kNoise: return "Noise Analysis";
    case AnalysisDirective::kOp: return "D.C. operating point analysis";
    case AnalysisDirective::kTran: return "Non-linear transient analysis";
    case AnalysisDirective::kTf: return "Small signal D.C. transfer analysis";
    case AnalysisDirective::kNone: break;
  }
  return {};
}

}  // namespace

std::optional<std::string> SelectInstance(const std::vector<std::string>& names) {
  return SelectOne("Select Instance", names);
}

std::optional<std::string> SelectArrayMember(const std::string& instanceName) {
  // An empty string means that the name is no array and there is nothing to choose. It differs
  // from no value, which stands for a failed expansion or a cancelled dialog.
  if (!HasBusSyntax(instanceName)) return std::string();
  const std::vector<std::string> members = ExpandBusSubscripts(instanceName);
  if (members.empty()) {
    MsgBoxF("Trouble expanding bussed instance name: \"%s\"", instanceName);
    return std::nullopt;
  }
  return SelectInstance(members);
}

std::optional<std::string> SelectTrace(const std::vector<std::string>& traces) {
  // A single trace needs no question. Otherwise the first trace alone decides the title: "V(a)"
  // gives "Select Voltage", "I(R1)" gives "Select Instance".
  if (traces.size() == 1) return traces.front();
  return !traces.empty() && traces.front().starts_with("V(") ? SelectOne("Select Voltage", traces)
                                                             : SelectInstance(traces);
}

// Returns an index into the directives, of which there must be at least one, because the
// description reads the chosen entry.
std::optional<std::size_t> SelectAnalysis(const std::vector<std::string>& directives) {
  FormDialog dialog("Select SPICE analysis to run");
  auto* list = new QListWidget;
  for (const std::string& directive : directives) list->addItem(ToQt(directive));
  list->setCurrentRow(0);
  // Qt reports row -1 when no row is current; without the limit the cast would turn that into a
  // huge index.
  const auto chosen = [list] { return static_cast<std::size_t>(std::max(list->currentRow(), 0)); };

  dialog.Label("There are multiple analyses defined for this circuit.  Please select one to run.");
  dialog.Add(list).Focus();
  // Computed anew at each Refresh, which the row change below triggers, so the description follows
  // the selection.
  dialog.Readout("", [&] { return AnalysisDescription(directives[chosen()]); });
  QObject::connect(list, &QListWidget::currentRowChanged, list, [&] { dialog.Refresh(); });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [&] { dialog.Accept(); });
  // The row is read after Run returns, while the dialog and its list still exist.
  return dialog.Run() ? std::optional(chosen()) : std::nullopt;
}

void ShowInstanceWarning(const std::string& instanceName, const std::vector<std::string>& remarks) {
  FormDialog dialog("Warning - " + instanceName);
  dialog.Label(Join(remarks, "\n"));
  dialog.SetButtons("OK", "");
  // The result is ignored, as there is nothing to decide.
  dialog.Run();
}

}  // namespace orvane
