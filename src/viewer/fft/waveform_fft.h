// The spectra of time-domain waveforms: each chosen variable is resampled at equal times, conditioned, transformed and
// written with the others into a waveform file in which a sine shows its RMS amplitude.
#pragma once

#include <complex>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "viewer/fft/fft_windows.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {

inline constexpr long long kLeastFftPoints = 4;
inline constexpr long long kMostFftPoints = 1 << 24;

struct FftRequest {
  std::vector<std::size_t> variables;
  long long points = 1 << 18;
  double start = 0;
  double end = 0;
  int smoothHalfWidth = 1;
  int window = kNoWindow;
  WindowParameters parameters;
  bool quadratic = false;  // Parabolas through three points for data that were stored uncompressed.
};

// Why the request cannot be carried out; nothing when it can.
std::optional<std::string> FftRequestProblem(const FftRequest& request);

// The values of one variable at equal times from the first point of a step on, as a spectrum wants them.
class Resampler {
 public:
  Resampler(const CRawData& data, std::size_t variable, bool quadratic, std::size_t first);
  // Times must come in increasing order.
  double At(double t);

 private:
  double Quadratic(std::size_t centre, double t) const;

  const CRawData& data_;
  RawColumn values_;
  std::span<const double> x_;
  bool quadratic_;
  bool stepped_;
  std::size_t cursor_;
};

// The bins of one variable over one step, scaled to RMS amplitudes.
std::vector<std::complex<double>> Spectrum(const CRawData& data, std::size_t variable, const FftRequest& request,
                                           std::size_t firstPoint);

// Beside the waveform file, "name.fft", or "name[1].fft" and so on while the plain name is open in a window.
std::string FftFilePath(const std::string& rawPath, std::string_view extension = ".fft");

// The header of a waveform file that is made from variables of another one: "Title: title(FFT)" and so on, up to
// "Binary:" or "Values:".
std::string DerivedRawHeader(const CRawData& source, std::string_view plotName, std::string_view flags,
                             std::string_view abscissa, const std::vector<std::size_t>& variables, std::size_t points,
                             bool ascii);

// Reads the variables one at a time and writes the file; leaves in memory and marked as needed what it found so.
// False after the failure was reported.
bool WriteSpectra(CRawData& data, const FftRequest& request, const std::string& path);

}  // namespace orvane
