// "Select Visible Waveforms": which variables and expressions a pane shows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "viewer/dialogs/trace_list.h"

namespace orvane {

class CVisibleTracesDlg {
 public:
  // A dialog that opens `unasked`, with a new window, always autoranges, and accepts itself when nobody answers it.
  CVisibleTracesDlg(std::vector<std::string> variables, const std::vector<std::string>& shown, bool unasked);

  bool Run();
  bool Changed() const { return Chosen() != chosenAtFirst_; }
  // In the order of the list.
  std::vector<std::string> Chosen() const;
  bool AutoRange() const { return autoRange_; }

  // Serves a double click with Alt: gives the text that is to replace the entry.
  std::function<std::optional<std::string>(const std::string& text)> editExpression;

 private:
  struct Row {
    std::string text;
    bool chosen = false;
  };

  void Fill();
  void TakeSelection();
  void OnDoubleClick(int position);
  void CountDown();

  std::vector<Row> rows_;
  std::vector<Row*> listed_;  // Those that pass the filter.
  std::vector<std::string> chosenAtFirst_;
  bool autoRange_;
  TraceFilter filter_;
  int secondsLeft_;
  Timer countdown_;
  FormDialog dialog_{"Select Visible Waveforms"};
  QListWidget* list_;
};

}  // namespace orvane
