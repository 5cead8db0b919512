// "Select Displayed Steps": which steps of a stepped run a pane shows, or an export writes.
#pragma once

#include <optional>
#include <vector>

#include "waveform/rawdata/step_list.h"

namespace orvane {

enum class StepPurpose {
  kDisplay,
  kDisplayInAnyPane,  // Offers to apply the choice to all panes.
  kExtract,
};

struct StepChoice {
  std::vector<bool> visibility;  // One for each step, and at least one of them set.
  bool autoRange = false;
  bool allPanes = false;
};

// A step that `visibility` does not reach starts out selected. Nothing when the user cancels.
std::optional<StepChoice> RunSelectStepsDialog(const StepList& steps, std::vector<bool> visibility,
                                               StepPurpose purpose);

}  // namespace orvane
