/*
 * Holds the delay as text and the number of eyes as an integer, and passes both to a callback when
 * they differ from the values last applied. The arrow buttons parse the text, change it and write
 * it back, so typing and stepping share one value.
 */
#include "viewer/dialogs/eye_diagram_dialog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/format.h"
#include "foundation/numbers.h"

namespace orvane {
namespace {

constexpr int kMostEyes = 10;

}  // namespace

// The initialisers run in the order of the class's members, so eyes_ is already clamped when
// appliedEyes_ copies it.
EyeDiagramDialog::EyeDiagramDialog(double baudRate, double delay, int eyes, Apply apply)
    : apply_(std::move(apply)),
      delayText_(Format("%g", delay)),
      eyes_(std::clamp(eyes, 1, kMostEyes)),
      appliedDelay_(delay),
      appliedEyes_(eyes_) {
  dialog_.SetButtons("OK", "Quit");
  dialog_.Label(Format("Baudrate: %g", baudRate));
  // The arrows step the delay by a tenth of a bit, and come back to exactly 0.
  const double step = 0.1 / baudRate;
  Form& delayRow = dialog_.Row();
  delayRow.Text("delay[s]:", &delayText_);
  for (const auto& [text, sign] : {std::pair{"+", 1}, {"-", -1}}) {
    delayRow.Button(text, [this, step, sign] {
      double delay = ParseScaledValue(delayText_) + sign * step;
      // Repeated steps leave rounding residue around zero. At 1e9 baud the step is 1e-10, and a
      // result smaller than 1e-20 becomes 0.
      if (std::abs(delay) < std::abs(step) * 1e-10) delay = 0;
      delayText_ = Format("%g", delay);
    });
  }
  dialog_.Spin("No. of  eyes:", &eyes_,
               [](int value, int direction) { return std::clamp(value + direction, 1, kMostEyes); });
  dialog_.Button("Apply", [this] { ApplyNow(); }).EnabledIf([this] { return Differs(); });
}

bool EyeDiagramDialog::Differs() const {
  return ParseScaledValue(delayText_) != appliedDelay_ || eyes_ != appliedEyes_;
}

void EyeDiagramDialog::ApplyNow() {
  const double delay = ParseScaledValue(delayText_);
  delayText_ = Format("%g", delay);
  // Fields that fail their check end the call before the callback and before the applied values
  // change.
  if (!dialog_.CheckFields()) return;
  if (Differs()) apply_(delay, eyes_);
  appliedDelay_ = delay;
  appliedEyes_ = eyes_;
}

}  // namespace orvane
