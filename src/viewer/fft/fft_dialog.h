// The dialog of the FFT command, "Select Waveforms to include in FFT". Its settings last for the program's run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "viewer/fft/waveform_fft.h"

namespace orvane {

struct FftSettings {
  int pointExponent = 18;
  int smoothHalfWidth = 1;
  int window = kNoWindow;
  WindowParameters parameters;
};
FftSettings& LiveFftSettings();

struct FftChoices {
  std::vector<std::string> names;      // Of the variables after the abscissa, in the order of the list.
  std::vector<std::size_t> variables;  // Their indices in the data set.
  std::vector<bool> shown;             // Of those, the ones the pane shows.
  double extentStart = 0;
  double extentEnd = 0;
  double zoomStart = 0;
  double zoomEnd = 0;
  bool quadraticAllowed = false;  // The data were stored uncompressed.
  std::string folder;             // Where a preview of a window goes.
};

// The request; nothing after Cancel.
std::optional<FftRequest> RunFftDialog(const FftChoices& choices);

// A file of the window alone, over as many points as the transform, with its mean at 1. Empty after a failure, which
// was reported.
std::string WriteWindowPreview(const std::string& folder, int window, const WindowParameters& parameters,
                               long long points);

}  // namespace orvane
