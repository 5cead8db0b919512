#include "viewer/dialogs/eye_diagram_dialog.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/numbers.h"

namespace orvane {
namespace {

constexpr int kMostEyes = 10;

}  // namespace

EyeDiagramDialog::EyeDiagramDialog(double baudRate, double delay, int eyes, Apply apply)
    : apply_(std::move(apply)),
      delayText_(Format("%g", delay)),
      eyes_(std::clamp(eyes, 1, kMostEyes)),
      appliedDelay_(delay),
      appliedEyes_(eyes_) {
  dialog_.SetButtons("OK", "Quit");
  dialog_.Label(Format("Baudrate: %g", baudRate));
  dialog_.Text("delay[s]:", &delayText_);
  dialog_.Integer("No. of  eyes:", &eyes_, 1, kMostEyes);
  dialog_.AddButton("Apply", [this] { ApplyNow(); });
  dialog_.EnableOkIf([] { return true; });
}

bool EyeDiagramDialog::Differs() const {
  return ParseScaledValue(delayText_) != appliedDelay_ || eyes_ != appliedEyes_;
}

void EyeDiagramDialog::ApplyNow() {
  const double delay = ParseScaledValue(delayText_);
  delayText_ = Format("%g", delay);
  if (!dialog_.CheckFields()) return;
  if (Differs()) apply_(delay, eyes_);
  appliedDelay_ = delay;
  appliedEyes_ = eyes_;
}

}  // namespace orvane
