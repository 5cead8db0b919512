// The plot that is open: takes each point from the analysis through smoothing and compression to the raw file.
#pragma once

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/output/live_feed.h"
#include "engine/output/raw_file_writer.h"
#include "engine/output/ringing_smoother.h"
#include "engine/output/variable_table.h"
#include "engine/output/window_compressor.h"

namespace orvane {

struct Settings;

// The variable that a plot lists before those of its table: time, frequency, the swept or the stepped quantity.
// Its type word points into the request.
std::optional<OutputVariable> LeadingVariable(const PlotRequest& request);

// Whether the points of a plot form real waveforms over a reference variable, and so can be thinned and shown live.
bool IsRealWaveform(const PlotRequest& request);

class PlotRecord {
 public:
  // With `deferredRules`, the points are written unthinned, and the rules of their compression are left there, so that
  // the file can be read whole and thinned afterwards.
  PlotRecord(const PlotRequest& request, VariableTable table, RawFileWriter& file, LiveFeed& live,
             const Settings& settings, RunLog& log, std::optional<CompressionRules>* deferredRules = nullptr);

  template <class Real>
  void AddPoint(double reference, std::span<const Real> solution, bool atBreakpoint) {
    row_[0] = LeadingValue(reference);
    table_.Sample(solution, row_.data() + hasLeadingVariable_);
    RefuseNonFinite(reference, 1);
    if (smoother_) {
      smoother_->Add(row_, atBreakpoint);
    } else if (atBreakpoint) {
      sink_->AddCorner(row_);
    } else {
      sink_->Add(row_);
    }
    CountPoint();
  }

  template <class Real>
  void AddPoint(double frequency, std::span<const std::complex<Real>> solution) {
    auto* const values = reinterpret_cast<std::complex<double>*>(row_.data());
    values[0] = LeadingValue(frequency);
    table_.Sample(solution, values + 1);
    RefuseNonFinite(frequency, 2);
    sink_->Add(row_);
    CountPoint();
  }

  // Of a real plot: a line with the name, value and type of each variable.
  std::string ListLastPoint() const;

  void ClearWaveformPast();
  // Of a transient: keeps only the waveform from the time `from` on, which becomes the first stored time.
  void KeepWaveformFrom(double from);
  // Hands the points that are still held back to the file.
  void Flush();

 private:
  double LeadingValue(double reference) {
    if (!isTransient_ || !offset_) [[unlikely]] return FirstOrUntimedLeadingValue(reference);
    elapsed_ = reference - *offset_;
    return elapsed_;
  }
  double FirstOrUntimedLeadingValue(double reference);
  // Ends the run when a value of the row in hand is no number, or one that the file would store as infinite.
  // `width` is 2 for complex values.
  void RefuseNonFinite(double reference, size_t width) const {
    const double* const first = row_.data() + (hasLeadingVariable_ || width == 2 ? width : 0);
    const size_t count = variableCount_ * width;
    const double largest = width == 2 ? std::numeric_limits<double>::max() : largestReal_;
    for (size_t k = 0; k < count; ++k) {
      if (!(std::abs(first[k]) <= largest)) [[unlikely]] return FailNonFinite(reference, first[k], k / width);
    }
  }
  [[noreturn]] void FailNonFinite(double reference, double value, size_t variable) const;
  void CountPoint() {
    if (--pointsUntilUpdate_ == 0) [[unlikely]] UpdateLiveFeed();
  }
  void UpdateLiveFeed();

  VariableTable table_;
  RawFileWriter& file_;
  LiveFeed& live_;
  const bool isTransient_;
  const bool isFirstStep_;
  const bool hasLeadingVariable_;
  const std::optional<double> stepValue_;  // Stands in place of the reference.
  const std::string leadingName_;          // Empty when the plot has no leading variable.
  const size_t windowSize_;
  const size_t variableCount_;
  const double largestReal_;  // That the file can hold of a real value after the first of its record.

  std::vector<double> row_;
  std::unique_ptr<RowSink> compressor_;
  RowSink* sink_;
  std::optional<RingingSmoother> smoother_;

  size_t pointsUntilUpdate_;
  std::optional<double> offset_;  // The time of a transient's first stored point.
  double elapsed_ = 0;
};

}  // namespace orvane
