/*
 * Keeps two forms of an analysis command in step while the user edits either: the fields on a tab,
 * and the directive text below the tabs. A change to a field rebuilds the text at once, while
 * typing in the text only parses it into the fields until Settle() runs. The snapshot settled_
 * holds the last settled state of all pages, and is what the dialog goes back to when typing is
 * abandoned. CSimCommandDlg owns the pages and the page number, and the window works on them by
 * reference, so both outlast it.
 */
#include "text/dialogs/sim_command_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <map>

#include "foundation/joined_lines.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "platform/qt_bridge.h"
#include "schematic/files/analysis_directives.h"
#include "text/dialogs/text_dialogs.h"
#include "text/statements/directive_words.h"

namespace orvane {
namespace {

constexpr int kWidthInCharacters = 76;
constexpr int kDirectiveRows = 3;

using Rule = std::function<bool()>;

std::string FrequencySyntax(const FrequencyFields& sweep) {
  return sweep.type == FrequencyFields::kList ? "list <Freq1> [<Freq2> [<Freq3> [...]]]"
                                              : "<oct, dec, lin> <Npoints> <StartFreq> <EndFreq>";
}

// One showing of the dialog. The fields follow the text with every key, but the text is put into its standard form
// only when the user leaves it: it must not change under their hands.
class SimCommandWindow {
 public:
  SimCommandWindow(AnalysisPages& pages, int& page);

  bool Run();

 private:
  Form& AddPage(const std::string& title, const std::string& description);
  FormField& Rebuilds(FormField& field);
  FormField& AddField(Form& form, const std::string& label, std::string* value);
  void AddTranPage();
  void AddAcPage();
  void AddDcPage();
  void AddDcSource(const std::string& ordinal, DcSourceFields& source);
  void AddNoisePage();
  void AddTfPage();
  void AddFrequencies(Form& form, FrequencyFields& sweep);
  void AddDirective(int page);
  std::string Syntax() const;

  void ShowPage();
  void OnTextChanged();
  void Settle();
  bool OnOk();
  void Focus(const std::string* value);

  AnalysisPages& pages_;
  int& page_;
  // OnTextChanged goes back to this when the typed command belongs to another page, and Run hands
  // it on at the end.
  AnalysisPages settled_;  // As they were before the user began to type in the text.
  // Keyed by the address of the edited value. One value can have several fields, as a sweep's
  // number of points has one for each label.
  std::multimap<const std::string*, FormField*> controls_;
  FormDialog dialog_{"Edit Simulation Command"};
  // Initialised from dialog_, which therefore has to be declared before it.
  FormTabs& tabs_ = dialog_.Tabs();
  FormTabs* sourceTabs_ = nullptr;
};

SimCommandWindow::SimCommandWindow(AnalysisPages& pages, int& page) : pages_(pages), page_(page), settled_(pages) {
  // The number of a tab serves as an index into pages_, so the tabs must be added in the order of
  // the AnalysisPages indices.
  AddTranPage();
  AddAcPage();
  AddDcPage();
  AddNoisePage();
  AddTfPage();
  AddPage("DC op pnt",
          "Compute the DC operating point treating capacitances as open circuits and inductances as short circuits.");
  dialog_.Readout("", [this] { return "Syntax:  " + Syntax(); }).Width(kWidthInCharacters);
  for (int index = 0; index < AnalysisPages::kCount; ++index) AddDirective(index);

  // Selected before the handler is set, so that opening the dialog does not count as a change of
  // page.
  tabs_.Select(page_);
  tabs_.OnChange([this] {
    // Settle works on page_, which is still the page being left; ShowPage then moves page_ on. The
    // other way round, the text left behind would not be settled.
    Settle();
    ShowPage();
  });
  dialog_.OnOk([this] { return OnOk(); });
}

bool SimCommandWindow::Run() {
  // Parses the text into the fields, so it has to come before the Refresh that shows them.
  ShowPage();
  dialog_.Refresh();
  Focus(page_ == AnalysisPages::kTran ? &pages_.tran.stop : &pages_[page_].text);
  const bool accepted = dialog_.Run();
  pages_ = settled_;  // Cancel has put the first values back, but the entries are to last.
  return accepted;
}

Form& SimCommandWindow::AddPage(const std::string& title, const std::string& description) {
  Form& form = tabs_.Page(title);
  auto* label = static_cast<QLabel*>(form.Label(description).Widget());
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  // Room for two lines even where the description needs one, so that the fields below start at the
  // same height on such pages.
  label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
  return form;
}

// A change in a field is complete in itself, so the text is rebuilt and the snapshot taken at
// once, without waiting for the focus to leave.
FormField& SimCommandWindow::Rebuilds(FormField& field) {
  return field.OnChange([this] {
    pages_[page_].Rebuild();
    settled_ = pages_;
  });
}

// Registers the field under the address of its value, by which Focus() finds it again, also for
// the field named in a DirectiveProblem.
FormField& SimCommandWindow::AddField(Form& form, const std::string& label, std::string* value) {
  return *controls_.emplace(value, &Rebuilds(form.Text(label, value)))->second;
}

void SimCommandWindow::AddTranPage() {
  TranPage& tran = pages_.tran;
  Form& form = AddPage("Transient", "Perform a non-linear, time-domain simulation.");
  AddField(form, "Stop Time:", &tran.stop);
  AddField(form, "Time to Start Saving Data:", &tran.start);
  AddField(form, "Maximum Timestep:", &tran.maxStep);
  Rebuilds(form.Check("Start external DC supply voltages at 0V: ", &tran.startup));
  Rebuilds(form.Check("Stop simulating if steady state is detected:", &tran.steady));
  // The rule is run long after this function has returned. That works because the captured
  // reference leads to the page in pages_, not to a local object.
  Rebuilds(form.Check("Don't reset T=0 when steady state is detected:", &tran.noDiscard)).EnabledIf([&tran] {
    return tran.steady || tran.step;
  });
  Rebuilds(form.Check("Step the load current source:", &tran.step)).EnabledIf([&tran] { return !tran.steady; });
  Rebuilds(form.Check("Skip Initial operating point solution:", &tran.uic));
}

void SimCommandWindow::AddAcPage() {
  Form& form = AddPage("AC Analysis",
                       "Compute the small signal AC behavior of the circuit linearized about its DC operating point.");
  AddFrequencies(form, pages_.ac.sweep);
}

// Three fields edit the same sweep.points, and the type decides which label shows. For a list the
// plain "Number of points:" stays in view but greyed out, since isRange is then false.
void SimCommandWindow::AddFrequencies(Form& form, FrequencyFields& sweep) {
  const Rule isRange = [&sweep] { return sweep.type != FrequencyFields::kList; };
  const auto addPoints = [&](const std::string& label, Rule applies) {
    AddField(form, label, &sweep.points).VisibleIf(std::move(applies)).EnabledIf(isRange);
  };
  // The chosen row is stored as the type, so the names must stand in the order of the enumerators.
  // The DC sources have an order of their own, with Linear first.
  Rebuilds(form.Choice("Type of Sweep:", {"Octave", "Decade", "Linear", "List"}, &sweep.type));
  addPoints("Number of points per octave:", [&sweep] { return sweep.type == FrequencyFields::kOctave; });
  addPoints("Number of points per decade:", [&sweep] { return sweep.type == FrequencyFields::kDecade; });
  // Takes in the list as well, which relies on kList coming after kLinear.
  addPoints("Number of points:", [&sweep] { return sweep.type >= FrequencyFields::kLinear; });
  AddField(form, "Start Frequency:", &sweep.start).EnabledIf(isRange);
  AddField(form, "Stop Frequency:", &sweep.stop).EnabledIf(isRange);
}

void SimCommandWindow::AddDcPage() {
  Form& form = AddPage("DC sweep",
                       "Compute the DC operating point of a circuit while stepping independent sources and treating "
                       "capacitances as open circuits and inductances as short circuits.");
  // Needed by AddDcSource just below, and later by Syntax() and OnOk().
  sourceTabs_ = &form.Tabs();
  AddDcSource("1st", pages_.dc.sources[0]);
  AddDcSource("2nd", pages_.dc.sources[1]);
  AddDcSource("3rd", pages_.dc.sources[2]);
  // The syntax line depends on the type of the source that shows, so a change of source has to
  // refresh it.
  sourceTabs_->OnChange([this] { dialog_.Refresh(); });
}

void SimCommandWindow::AddDcSource(const std::string& ordinal, DcSourceFields& source) {
  Form& form = sourceTabs_->Page(ordinal + " Source");
  const Rule isRange = [&source] { return source.type != DcSourceFields::kList; };
  const auto addIncrement = [&](const std::string& label, Rule applies) {
    AddField(form, label, &source.increment).VisibleIf(std::move(applies)).EnabledIf(isRange);
  };
  AddField(form, Format("Name of %s Source to Sweep:", ordinal), &source.name);
  Rebuilds(form.Choice("Type of Sweep:", {"Linear", "Octave", "Decade", "List"}, &source.type));
  AddField(form, "Start Value:", &source.start).EnabledIf(isRange);
  AddField(form, "Stop Value:", &source.stop).EnabledIf(isRange);
  addIncrement("Number of points per octave:", [&source] { return source.type == DcSourceFields::kOctave; });
  addIncrement("Number of points per decade:", [&source] { return source.type == DcSourceFields::kDecade; });
  // Also the label for a list, where the field shows but is disabled.
  addIncrement("Increment:",
               [&source] { return source.type == DcSourceFields::kLinear || source.type == DcSourceFields::kList; });
}

void SimCommandWindow::AddNoisePage() {
  Form& form =
      AddPage("Noise", "Perform a stochastic noise analysis of the circuit linearized about its DC operating point.");
  AddField(form, "Output:", &pages_.noise.output);
  AddField(form, "Input:", &pages_.noise.input);
  AddFrequencies(form, pages_.noise.sweep);
}

void SimCommandWindow::AddTfPage() {
  Form& form = AddPage("DC Transfer", "Find the DC small-signal transfer function.");
  AddField(form, "Output:", &pages_.tf.output);
  AddField(form, "Source:", &pages_.tf.source);
}

// The text belongs to the dialog and not to a tab, so one is made for each page and only that of
// page_ is shown.
void SimCommandWindow::AddDirective(int page) {
  FormField& field = AddDirectiveText(dialog_, &pages_[page].text);
  field.OnChange([this] { OnTextChanged(); }).VisibleIf([this, page] { return page_ == page; });
  controls_.emplace(&pages_[page].text, &field);

  auto* edit = static_cast<QPlainTextEdit*>(field.Widget());
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit->setFixedHeight(kDirectiveRows * edit->fontMetrics().lineSpacing());
  FilterEvents(*edit, [this, edit](QEvent& event) {
    // An edit that is no longer visible has lost the focus because its page was left. The tab
    // handler settles that case, and by now page_ may be another page.
    if (event.type() != QEvent::FocusOut || !edit->isVisible()) return false;
    Settle();
    dialog_.Refresh();
    return false;
  });
}

std::string SimCommandWindow::Syntax() const {
  switch (page_) {
    case AnalysisPages::kTran:
      // Either a start time or a maximum timestep calls for the long form: with a blank start and
      // a timestep of 1u, the timestep can only be written after the values that precede it.
      return IsBlank(pages_.tran.start + pages_.tran.maxStep)
                 ? ".tran <Tstop> [<option> [<option>] ...]"
                 : ".tran <Tprint> <Tstop> [<Tstart> [<Tmaxstep>]] [<option> [<option>] ...]";
    case AnalysisPages::kAc: return ".ac " + FrequencySyntax(pages_.ac.sweep);
    case AnalysisPages::kDc:
      return pages_.dc.sources[sourceTabs_->Current()].type == DcSourceFields::kList
                 ? ".dc <Source1> list <Value1> [<Value2> [...]] [<source2> ...]"
                 : ".dc [<oct,dec,lin>] <Source1> <Start> <Stop> [<Incr>] [<source2> ...]";
    case AnalysisPages::kNoise: return ".noise V(<out>[,<ref>]) <src> " + FrequencySyntax(pages_.noise.sweep);
    case AnalysisPages::kTf: return ".tf V(<out>[,<ref>]) <src>";
    default: return ".op";
  }
}

// The DC operating point has no fields, so its text is filled in here if it is not yet such a
// directive. Settling after the parse brings a newly given directive into standard form as the
// page opens.
void SimCommandWindow::ShowPage() {
  page_ = tabs_.Current();
  if (page_ == AnalysisPages::kOp && !IsDirectiveOf(pages_.op.text, 'o')) pages_.op.text = ".op";
  pages_[page_].Parse();
  Settle();
}

// The command of another analysis leads to that page, and leaves this one as it was.
void SimCommandWindow::OnTextChanged() {
  const std::string line = JoinContinuationLines(pages_[page_].text);
  const bool isAnalysis = ClassifyAnalysisDirective(line) != AnalysisDirective::kNone;
  // Text that is not an analysis command, such as one half typed, stays on this page and is parsed
  // here.
  const int wanted = isAnalysis ? AnalysisPages::IndexFor(line).value() : page_;
  if (wanted == page_) return pages_[page_].Parse();
  // Must come before the Select: the tab handler begins with Settle, which would otherwise keep
  // the foreign command as this page's text.
  pages_ = settled_;
  tabs_.Select(wanted);
  Focus(&pages_[page_].text);
}

// Rebuilds the text only if its fields are not all blank and differ from the snapshot. Text from
// which no field could be read is thus left as typed, and so is text whose fields did not change.
// The snapshot is taken in either case.
void SimCommandWindow::Settle() {
  const std::vector<std::string> fields = pages_[page_].TypedFields();
  if (!IsBlank(Join(fields, "")) && fields != settled_[page_].TypedFields()) pages_[page_].Rebuild();
  settled_ = pages_;
}

bool SimCommandWindow::OnOk() {
  AnalysisPage& page = pages_[page_];
  // Needed because OK can be given from the keyboard while the text still has the focus, so no
  // focus event has settled it.
  Settle();
  page.Complete();
  settled_ = pages_;
  const std::optional<DirectiveProblem> problem = page.Check();
  if (!problem) return true;
  // The tab of the source is brought up first, so that the field at fault is on show when it gets
  // the focus. False at the end keeps the dialog open.
  if (problem->dcSource >= 0) sourceTabs_->Select(problem->dcSource);
  dialog_.Refresh();
  ShowMessage({.text = problem->message});
  Focus(problem->field);
  if (auto* edit = qobject_cast<QPlainTextEdit*>(dialog_.Window().focusWidget())) edit->selectAll();
  return false;
}

void SimCommandWindow::Focus(const std::string* value) {
  for (auto [control, end] = controls_.equal_range(value); control != end; ++control) {
    QWidget* widget = control->second->Widget();
    // Of several fields for one value, takes the one whose label applies. isHidden() tells this
    // even before the dialog is on screen, as in Run(), when isVisible() would be false for all of
    // them.
    if (widget->isHidden() && controls_.count(value) > 1) continue;
    control->second->Focus();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) edit->moveCursor(QTextCursor::End);
  }
}

}  // namespace

void CSimCommandDlg::SetPageText(std::string_view directive) {
  // A directive that belongs to no page is ignored.
  if (const auto index = AnalysisPages::IndexFor(directive)) pages_[*index].text = directive;
}

bool CSimCommandDlg::Edit(std::string& command) {
  SetPageText(command);
  if (const auto index = AnalysisPages::IndexFor(command)) page_ = *index;
  // The window changes page_ as the user changes tabs, so the last page is remembered after a
  // cancel too, and the text taken below may be of another analysis than `command` was.
  if (!SimCommandWindow(pages_, page_).Run()) return false;
  command = pages_[page_].text;
  return true;
}

}  // namespace orvane
