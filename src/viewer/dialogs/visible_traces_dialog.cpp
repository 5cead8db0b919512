/*
 * Lets the user pick the traces of a pane from a filtered list, with a countdown that accepts the
 * dialog when it opened unasked. `rows_` holds every entry and its chosen state; `listed_` maps
 * positions in the widget to those rows. `Fill` carries the state from the rows to the widget and
 * `TakeSelection` carries it back. Filtering, selecting or resizing stops the countdown.
 */
#include "viewer/dialogs/visible_traces_dialog.h"

#include <QDialog>
#include <QListWidget>
#include <QResizeEvent>
#include <set>

#include "foundation/format.h"
#include "platform/input.h"
#include "platform/qt_bridge.h"
#include "viewer/trace_names.h"
#include "viewer/viewer_options.h"

namespace orvane {
namespace {

constexpr int kSecondsToAnswer = 300;
// The readout stays blank for the first 31 seconds and starts at 269.
constexpr int kSecondsCountedAloud = 269;

}  // namespace

CVisibleTracesDlg::CVisibleTracesDlg(std::vector<std::string> variables, const std::vector<std::string>& shown,
                                     bool unasked)
    : autoRange_(unasked || LiveViewerOptions().autoranging), secondsLeft_(kSecondsToAnswer) {
  const std::set<std::string> shownTexts(shown.begin(), shown.end());
  // Shown entries leave the list here and return once from the set, so {a, b} with {b, a+b} shown
  // gives one row each for a, b and a+b.
  std::erase_if(variables, [&](const std::string& name) { return shownTexts.contains(name); });
  variables.insert(variables.end(), shownTexts.begin(), shownTexts.end());
  SortTraceNames(variables);
  for (const std::string& text : variables) rows_.push_back({text, shownTexts.contains(text)});
  // Taken after sorting, because `Changed` compares the two lists in order.
  chosenAtFirst_ = Chosen();

  // The callback uses `list_`, which is set further down, so no change may be reported before
  // then.
  filter_.AddTo(dialog_, [this] {
    countdown_.Stop();
    Fill();
  });
  dialog_.Label("Select Waveforms to Plot:\n  Ctrl-Click to toggle, Alt-Double-Click to enter an expression");
  list_ = &AddTraceList(dialog_, true);
  Form& footer = dialog_.Row();
  footer.Check("Auto Range", &autoRange_).EnabledIf([unasked] { return !unasked; });
  footer.Stretch();
  footer
      .Readout("", [this] { return secondsLeft_ <= kSecondsCountedAloud ? Format("%d sec", secondsLeft_) : ""; })
      .VisibleIf([this] { return countdown_.IsRunning(); })
      .Widget()
      ->setAccessibleName("Countdown");
  footer.Stretch();
  dialog_.SetResizable();
  // A user who resizes the window is there to answer it.
  FilterEvents(dialog_.Window(), [this](QEvent& event) {
    if (event.type() != QEvent::Resize || !dialog_.Window().isVisible()) return false;
    const auto& resize = static_cast<QResizeEvent&>(event);
    // The first layout has no valid old size and does not count as an answer.
    if (resize.oldSize().isValid() && resize.oldSize() != resize.size() && countdown_.IsRunning()) {
      countdown_.Stop();
      dialog_.Refresh();
    }
    return false;
  });
  QObject::connect(list_, &QListWidget::itemSelectionChanged, [this] { TakeSelection(); });
  QObject::connect(list_, &QListWidget::doubleClicked, [this](const QModelIndex& at) { OnDoubleClick(at.row()); });
  Fill();
  if (unasked) countdown_.StartRepeating(1000, [this] { CountDown(); });
}

bool CVisibleTracesDlg::Run() {
  const bool accepted = dialog_.Run();
  countdown_.Stop();
  return accepted;
}

std::vector<std::string> CVisibleTracesDlg::Chosen() const {
  std::vector<std::string> texts;
  // Includes chosen rows that the filter hides.
  for (const Row& row : rows_) {
    if (row.chosen) texts.push_back(row.text);
  }
  return texts;
}

void CVisibleTracesDlg::Fill() {
  std::vector<std::string> texts;
  // The pointers stay valid because `rows_` neither grows nor shrinks after the constructor.
  listed_.clear();
  for (Row& row : rows_) {
    if (!filter_.Matches(row.text)) continue;
    listed_.push_back(&row);
    texts.push_back(row.text);
  }
  FillTraceList(*list_, texts, [this](std::size_t position) { return listed_[position]->chosen; });
}

void CVisibleTracesDlg::TakeSelection() {
  // Only listed rows are cleared, so a choice survives while the filter hides it.
  for (Row* row : listed_) row->chosen = false;
  for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) listed_[index.row()]->chosen = true;
  countdown_.Stop();
  dialog_.Refresh();
}

void CVisibleTracesDlg::OnDoubleClick(int position) {
  if (!CurrentModifiers().alt || !editExpression) return dialog_.Accept();
  const std::optional<std::string> text = editExpression(listed_[position]->text);
  if (!text || text->empty()) return;
  *listed_[position] = {*text, true};
  // The new text may fail the filter; the row then leaves the list but stays chosen.
  Fill();
}

// Accepts on the tick that reaches zero, the 300th.
void CVisibleTracesDlg::CountDown() { --secondsLeft_ > 0 ? dialog_.Refresh() : dialog_.Accept(); }

}  // namespace orvane
