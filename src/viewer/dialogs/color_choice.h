// Drop-down lists that show the waveform colours as swatches. The chosen item i stands for WaveColor(i + 1).
#pragma once

#include <string>

#include "platform/form.h"

namespace orvane {

// The colour of the axes, and then those of the traces.
FormField& AddColorSwatchCombo(Form& form, const std::string& label, int* index);

// The same with "(default)" in the place of the axes' colour, which reads "N/A" while the list is disabled.
FormField& AddColorChoiceCombo(Form& form, const std::string& label, int* index);

}  // namespace orvane
