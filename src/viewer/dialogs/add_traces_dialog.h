// "Add Traces to Plot": variables picked from a list and expressions typed, all of which compile.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/dialogs/trace_list.h"
#include "waveform/expr/wave_expr_options.h"

class QLineEdit;

namespace orvane {

class CRawData;

class CAddTracesDlg {
 public:
  // "Displayed Data": the form that edits the one expression of a data label on a schematic.
  struct DataLabel {
    std::string expression;
    std::string aliasNet;  // What "$" stands for; may be empty.
  };

  explicit CAddTracesDlg(std::shared_ptr<CRawData> data);
  CAddTracesDlg(std::shared_ptr<CRawData> data, const DataLabel& label);

  bool Run() { return dialog_.Run(); }
  // After OK, without their blanks.
  const std::vector<std::string>& Expressions() const { return expressions_; }
  bool AutoRange() const { return autoRange_; }

 private:
  CAddTracesDlg(std::shared_ptr<CRawData> data, const std::string& title, const std::string& prompt);

  void Fill();
  void InsertName(const std::string& name);
  bool TakeExpressions();
  WaveExprOptions Options() const;
  bool CopyValue(const std::string& expression) const;

  std::shared_ptr<CRawData> data_;
  std::vector<std::string> names_;
  std::vector<std::string> expressions_;
  std::string aliasNet_;
  bool single_ = false;
  bool copyValue_ = false;
  bool autoRange_;
  TraceFilter filter_;
  std::string text_;
  FormDialog dialog_;
  QListWidget* list_;
  QLineEdit* edit_;
};

}  // namespace orvane
