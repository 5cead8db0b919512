/*
 * Lets the user compose expressions from the names in a data set and checks them before they are
 * accepted. Both public uses share one constructor: one takes several expressions to plot, the
 * other edits the single expression of a data label and can copy its value. Fill and InsertName
 * connect the filtered list with the edit box, whose content is mirrored in text_. On OK,
 * TakeExpressions splits text_, tests each word against the data and stores the result in
 * expressions_.
 */
#include "viewer/dialogs/add_traces_dialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <cmath>

#include "expr/expression_extent.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/clipboard.h"
#include "platform/qt_bridge.h"
#include "viewer/text_files.h"
#include "viewer/trace_names.h"
#include "viewer/viewer_options.h"
#include "waveform/expr/complex_wave_expr.h"
#include "waveform/expr/plot_defs.h"
#include "waveform/expr/real_wave_expr.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

std::string LabelPrompt(const std::string& aliasNet) {
  const std::string prompt = "Edit expression to display below.";
  return aliasNet.empty() ? prompt : Format("%s        Note: \"$\" aliases to \"V(%s)\"", prompt, ToLower(aliasNet));
}

}  // namespace

// The names are read through data_, because the parameter has already been moved from.
CAddTracesDlg::CAddTracesDlg(std::shared_ptr<CRawData> data, const std::string& title, const std::string& prompt)
    : data_(std::move(data)),
      names_(VariableNames(*data_, 0)),
      autoRange_(LiveViewerOptions().autoranging),
      dialog_(title) {
  SortTraceNames(names_);
  filter_.AddTo(dialog_, [this] { Fill(); });
  dialog_.Label("Available data:");
  list_ = &AddTraceList(dialog_, false);
  dialog_.Label(prompt);
  edit_ = static_cast<QLineEdit*>(dialog_.Text("", &text_).Focus().Widget());
  edit_->setAccessibleName(ToQt(prompt));
  // The edit box keeps its selection, which a name from the list replaces, only as long as it keeps the focus.
  list_->setFocusPolicy(Qt::TabFocus);
  dialog_.SetResizable();
  dialog_.OnOk([this] { return TakeExpressions(); });
  QObject::connect(list_, &QListWidget::itemDoubleClicked,
                   [this](const QListWidgetItem* item) { InsertName(FromQt(item->text())); });
  // The first filling comes last, as it needs list_ to be set.
  Fill();
}

CAddTracesDlg::CAddTracesDlg(std::shared_ptr<CRawData> data)
    : CAddTracesDlg(std::move(data), "Add Traces to Plot", "Expression(s) to add:") {
  dialog_.Check("AutoRange", &autoRange_);
}

CAddTracesDlg::CAddTracesDlg(std::shared_ptr<CRawData> data, const DataLabel& label)
    : CAddTracesDlg(std::move(data), "Displayed Data", LabelPrompt(label.aliasNet)) {
  text_ = label.expression;
  aliasNet_ = label.aliasNet;
  single_ = true;
  dialog_.AddButton("Evaluate, Copy to Clipboard, and Quit", [this] {
    // The flag is up only while Accept runs, so that after a refused attempt a plain OK does not
    // copy anything.
    copyValue_ = true;
    dialog_.Accept();
    copyValue_ = false;
  });
}

void CAddTracesDlg::Fill() {
  std::vector<std::string> matching;
  std::ranges::copy_if(names_, std::back_inserter(matching), [&](const auto& name) { return filter_.Matches(name); });
  FillTraceList(*list_, matching);
}

void CAddTracesDlg::InsertName(const std::string& name) {
  // A selected part is replaced by the name; otherwise the name goes to the end, after a space.
  // "V(a)" and a double click on V(b) give "V(a) V(b)", but with V(a) selected the result is
  // "V(b)".
  const bool append = !edit_->hasSelectedText();
  if (append) edit_->end(false);
  edit_->insert(ToQt(append && !text_.empty() ? " " + name : name));
  text_ = FromQt(edit_->text());
}

// Adds the label's net to the current options, so that "$" can stand for it when an expression is
// compiled.
WaveExprOptions CAddTracesDlg::Options() const {
  WaveExprOptions options = LiveWaveExprOptions();
  options.alias = aliasNet_;
  return options;
}

// Returns false when the input has to be corrected. expressions_ is filled only after every word
// has passed, so a refusal leaves it empty.
bool CAddTracesDlg::TakeExpressions() {
  expressions_.clear();
  const std::vector<std::string> words = SplitExpressionWords(text_);
  if (single_ && words.size() > 1) {
    MsgBoxF("Only one expression may be entered.");
    return false;
  }
  std::size_t searched = 0;
  for (const std::string& word : words) {
    // Searching on from the end of the last word finds the right copy of a repeated one: in "V(a)
    // V(a)" the words start at 0 and 5. A word that is not found is placed at the end of the text.
    const std::size_t start = std::min(text_.find(word, searched), text_.size());
    searched = start + word.size();
    // A word that names a variable of the data needs no compiling. For the rest, an empty error
    // text means success.
    const std::string error = data_->FindVariable(word) ? ""
                              : data_->IsComplex()      ? ComplexWaveExpr().Compile(word, *data_, Options())
                                                        : RealWaveExpr().Compile(word, *data_, Options());
    if (error.empty()) continue;
    MsgBoxF("%s", ShownExpressionError(error));
    // When the definitions file has an error, that file is opened for editing. The result is true
    // with expressions_ still empty.
    if (const std::string& defsError = PlotDefsLibrary::Live().ErrorText(); !defsError.empty()) {
      MsgBoxF("Error in Plot.defs file:\n\n%s", defsError);
      EditPlotDefsFile();
      return true;
    }
    edit_->setFocus();
    // Both parts are converted before they are measured, because the selection counts QString
    // units and not bytes: a "µ" in UTF-8 is two bytes but one unit.
    edit_->setSelection(ToQt(text_.substr(0, start)).size(), ToQt(word).size());
    return false;
  }
  if (copyValue_ && !words.empty() && !CopyValue(words.front())) return false;
  for (const std::string& word : words) expressions_.push_back(RemoveSpaces(word));
  return true;
}

// Evaluates at the first data point, and for real data only. The point count is tested after the
// traces are loaded.
bool CAddTracesDlg::CopyValue(const std::string& expression) const {
  RealWaveExpr compiled;
  const bool usable = !data_->IsComplex() && compiled.Compile(expression, *data_, Options()).empty() &&
                      data_->LoadRawTraces() && data_->PointCount() > 0;
  // NAN sends the unusable case through the same test and message as a result that is infinite or
  // undefined.
  const double value = usable ? compiled.Evaluate(0, data_->AbscissaAt(0)) : NAN;
  if (!std::isfinite(value)) {
    MsgBoxF("Trouble evaluating expression.");
    return false;
  }
  SetClipboardText(FormatNumber(value, compiled.UnitText()));
  return true;
}

}  // namespace orvane
