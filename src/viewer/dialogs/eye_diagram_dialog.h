// "Eye Diagram Display Properties": the delay and the number of eyes of a pane, handed over by Apply. It stays beside
// the waveform window until it is opened again or the window closes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/form.h"

namespace orvane {

class EyeDiagramDialog {
 public:
  using Apply = std::function<void(double delay, int eyes)>;

  EyeDiagramDialog(double baudRate, double delay, int eyes, Apply apply);
  void Show() { dialog_.Show(); }
  FormDialog& Dialog() { return dialog_; }

 private:
  bool Differs() const;
  void ApplyNow();

  FormDialog dialog_{"Eye Diagram Display Properties"};
  Apply apply_;
  std::string delayText_;
  int eyes_;
  double appliedDelay_;
  int appliedEyes_;
};

}  // namespace orvane
