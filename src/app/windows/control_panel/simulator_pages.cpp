// The pages with the defaults that every run starts from.

#include "app/windows/control_panel/pages.h"
#include "foundation/messages.h"
#include "launch/control/simulation_thread.h"
#include "platform/status.h"

namespace orvane {
namespace {

constexpr int kLargestPlotWindow = 2000;

// Builds the settings that can be edited only while no simulation thread exists; the whole group
// is disabled otherwise.
void AddEngineGroup(SettingsPage& page, Form& group) {
  group.Box().EnabledIf([] { return !SimulationThread::AnyExists(); });
  int* solver = page.Edit(&Settings::solver);
  // The status pane follows the choice at once, before the page is accepted. The value is the
  // index of the text, so 0 is Normal and 1 is Alternate.
  group.Choice("Solver[*]:", {"Normal", "Alternate"}, solver).OnChange([solver] { SetSolverStatusPane(*solver != 0); });
  // A reset puts the pane back to the normal solver. This is an assignment, so a second handler
  // set on the same page would replace it.
  page.onReset = [](Settings&) { SetSolverStatusPane(false); };

  std::vector<std::string> counts;
  for (int count = 1; count <= ProcessorCount(); ++count) counts.push_back(std::to_string(count));
  // The list counts from zero and the setting from one, so the two conversions must stay inverse:
  // 4 threads select index 3, and choosing index 3 stores 4.
  group.Choice("Max threads:", counts,
               page.Edit(
                   &Settings::maxThreads, [](int count) { return count - 1; }, [](int index) { return index + 1; }));
  // The index is stored as it stands (0 off, 1 pseudo code, 2 object code), so reordering the
  // texts would change the meaning of saved settings.
  group.Choice("Matrix Compiler:", {"(off)", "pseudo code", "object code"}, page.Edit(&Settings::matrixCompilerMode));
}

void AddTolerances(SettingsPage& page, Form& form) {
  form.Real("Gmin:", page.Edit(&Settings::defaultGmin));
  form.Real("Abstol:", page.Edit(&Settings::defaultAbstol));
  form.Real("Reltol:", page.Edit(&Settings::defaultReltol));
  form.Real("Chgtol:", page.Edit(&Settings::defaultChgtol));
  form.Real("Trtol[*]:", page.Edit(&Settings::defaultTrtol));
  form.Real("Volttol:", page.Edit(&Settings::defaultVntol));
  form.Real("Sstol:", page.Edit(&Settings::defaultSstol));
  form.Real("MinDeltaGmin:", page.Edit(&Settings::defaultMinDeltaGmin));
  form.Check("Accept 3K4 as 3.4K[*]", page.Edit(&Settings::accept3k4Notation));
  // The setting says that bypass is on, the check that it is off, so the value is inverted both
  // ways: a stored true shows no tick, and ticking stores false.
  form.Check("No Bypass[*]", page.Edit(&Settings::tskBypass, std::logical_not(), std::logical_not()));
}

}  // namespace

// Lays out two columns: method, solve strategy and engine on the left, the tolerances on the
// right.
void BuildSpicePage(SettingsPage& page) {
  Form& columns = page.form.Row();
  Form& left = columns.Column();
  left.Radios("Default Integration Method", {"trapezoidal", "modified trap", "Gear"},
              page.Edit(&Settings::defaultMethod));
  Form& strategy = left.Group("Default DC solve strategy");
  strategy.Check("Noopiter", page.Edit(&Settings::defaultNoopiter));
  strategy.Check("Skip Gmin Stepping", page.Edit(&Settings::skipGminStepping));
  AddEngineGroup(page, left.Group("Engine"));
  AddTolerances(page, columns.Group("Default Options"));
}

// No value is converted on this page: a tick stores true, also for the check worded "Don't", whose
// setting is negative too.
void BuildHacksPage(SettingsPage& page) {
  Form& form = page.form;
  form.Check("Latest Convergence Hacks", page.Edit(&Settings::latestConvergenceHacks));
  form.Check("Show Energy Conservation Check Sum[*]", page.Edit(&Settings::showCheckSum));
  form.Check("Trade accuracy for convergence for TSTS", page.Edit(&Settings::tstsConvergenceTrade));
  form.Real("Gate Current:", page.Edit(&Settings::gateCurrent));
  form.Real("Minimum shunt to main capacitance ratio:", page.Edit(&Settings::minShuntCapRatio));
  form.Check("Don't temperature scale JFET Isr[*]", page.Edit(&Settings::noJfetTempAdjIsr));
  form.Check("Add GMIN across current sources", page.Edit(&Settings::defaultGminCurrents));
  form.Check("Supply a min. inductor damping if no Rpar is given[*]", page.Edit(&Settings::minInductorDamping));
  form.Check("Always default inductors to Rser=0", page.Edit(&Settings::defaultThevInduc));
  form.Check("Use the clock to reseed the MC generator[*]", page.Edit(&Settings::useClockToReseedMc));
  form.Check("Enable beta circuit matrix optimizations[*]", page.Edit(&Settings::enableBetaOptimizations));
}

// Keeps the rule that second order compression implies first order. The handlers capture the
// pointers by value, since they run after this function has returned and its locals are gone.
void BuildCompressionPage(SettingsPage& page) {
  bool* ascii = page.Edit(&Settings::asciiRawFiles);
  bool* firstOrder = page.Edit(&Settings::firstOrderCompression);
  bool* secondOrder = page.Edit(&Settings::secondOrderCompression);
  // Reads the flag at each call, so that the fields that depend on it follow the ASCII check.
  const auto binary = [ascii] { return !*ascii; };

  Form& form = page.form;
  // Only turning ASCII on brings up the message. The compression checks are then disabled but keep
  // their values, which return when ASCII is turned off.
  form.Check("ASCII data files:", ascii).OnChange([ascii] {
    if (*ascii) MsgBoxF("Marching waveforms and compression are not\n supported for ASCII waveform files");
  });
  form.Check("Only compress transient analyses;", page.Edit(&Settings::compressTransientOnly));
  // Turning first order off turns second order off as well; turning it on leaves second order as
  // it was.
  form.Check("Enable 1st Order Compression:", firstOrder).EnabledIf(binary).OnChange([=] {
    *secondOrder &= *firstOrder;
  });
  // The other half of the rule: turning second order on turns first order on, and turning it off
  // leaves first order alone.
  form.Check("Enable 2nd Order Compression:", secondOrder).EnabledIf(binary).OnChange([=] {
    *firstOrder |= *secondOrder;
  });

  Form& limits = form.Column();
  // Testing first order is enough, because second order can't be on without it.
  limits.Box().EnabledIf([=] { return binary() && *firstOrder; });
  limits.Integer("Window Size(No. of Points):", page.Edit(&Settings::defaultPlotWinSize), 1, kLargestPlotWindow);
  limits.Real("Relative Tolerance:", page.Edit(&Settings::defaultPlotRelTol));
  limits.Real("Absolute Voltage tolerance[V]:", page.Edit(&Settings::defaultPlotVnTol));
  limits.Real("Absolute Current tolerance[A]:", page.Edit(&Settings::defaultPlotAbsTol));
}

void BuildSaveDefaultsPage(SettingsPage& page) {
  Form& group = page.form.Group("These defaults are used when there is no explicit \".save\" command");
  group.Check("Save Device Currents[*]", page.Edit(&Settings::saveDeviceCurrents));
  group.Check("Save Subcircuit Node Voltages[*]", page.Edit(&Settings::saveSubcircuitNodeVoltages));
  group.Check("Save Subcircuit Device Currents[*]", page.Edit(&Settings::saveSubcircuitDeviceCurrents));
  // Bound without inversion although the text is negative: a tick stores true, which stands for
  // saving one current per device.
  group.Check("Don't save Ib(), Ie(), Is(), Ig(), or Ix()[*]", page.Edit(&Settings::saveOneCurrentPerDevice));
  group.Check("Save Internal Device Voltages", page.Edit(&Settings::saveInternalDeviceVoltages));
}

}  // namespace orvane
