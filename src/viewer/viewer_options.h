// Choices that all waveform windows share and that last until the program ends.
#pragma once

namespace orvane {

struct ViewerOptions {
  bool autoranging = true;  // A change of traces fits the vertical axes anew.
  bool asterisksMatchColons = false;
  bool applyStepsToAllPanes = false;
};

inline ViewerOptions& LiveViewerOptions() {
  static ViewerOptions options;
  return options;
}

}  // namespace orvane
