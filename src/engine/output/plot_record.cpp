/*
 * Prepares the record of one step of a plot and looks after its waveform in the raw file. Points
 * pass through the smoother, if there is one, to the sink, which is either the compressor or the
 * file itself. In a transient plot, offset_ is the time of the first point kept and elapsed_ the
 * time since then. Clearing or cutting the waveform flushes this chain first, then warns the live
 * feed, and only then changes the file.
 */
#include "engine/output/plot_record.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/common/fatal_error.h"
#include "engine/common/run_log.h"
#include "engine/output/window_compressor.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr size_t kWindowWithoutCompression = 300;
constexpr size_t kSmallestWindow = 10;
constexpr size_t kReducedWindowBytes = 256 * 1024 * 1024;
constexpr size_t kSmallestReducedWindow = 8;
// A point reaches the file up to this many points after its window was complete.
constexpr size_t kPipelineDelay = 2;
constexpr int kUnreadableRecords = 51;

// The other two kinds have no running quantity such as time or frequency to be drawn over.
bool HasReference(PlotKind kind) { return kind != PlotKind::kOperatingPoint && kind != PlotKind::kTransferFunction; }

// A plot of one point a step is drawn over the stepped quantity.
bool ListsStepVariable(const PlotRequest& request) {
  if (!request.step) return false;
  if (!HasReference(request.kind)) return request.step->count > 1;
  return request.singleFrequency;
}

// A quarter of the physical memory: 4194304 pages of 4096 bytes give 4 GiB.
size_t MemoryBudget() { return sysconf(_SC_PHYS_PAGES) / 4 * sysconf(_SC_PAGESIZE); }

// A plotwinsize of 0 gives 300 points, and one of 3 is raised to 10. A window over the memory
// budget is cut to about 256 MiB: with records of 1000 bytes, 10000000 points become 268436.
// Complex records are exempt.
size_t WindowSizeOf(const OutputOptions& options, const RecordFormat& format, RunLog& log) {
  const size_t asked =
      options.plotwinsize == 0 ? kWindowWithoutCompression : std::max<int>(options.plotwinsize, kSmallestWindow);
  if (format.complex || asked * format.BinarySize() <= MemoryBudget()) return asked;
  const size_t reduced = std::max(kReducedWindowBytes / format.BinarySize() + 1, kSmallestReducedWindow);
  if (reduced >= asked) return asked;
  log.Printf("Plotwinsize reduced from %zu to %zu\n", asked, reduced);
  return reduced;
}

bool IsCompressed(const PlotRequest& request, const Settings& settings) {
  if (!settings.firstOrderCompression || request.options.plotwinsize == 0) return false;
  return request.kind == PlotKind::kTransient ||
         (request.kind == PlotKind::kDcSweep && !settings.compressTransientOnly);
}

CompressionRules RulesFor(const PlotRequest& request, const VariableTable& table, const Settings& settings) {
  const OutputOptions& options = request.options;
  CompressionRules rules{
      .parabolas = settings.secondOrderCompression && request.kind == PlotKind::kTransient && !request.step,
      .reltol = options.plotreltol,
      .longestSpan = options.printstep};
  // One tolerance for each variable of the table, in its order. The leading variable is not in the
  // table and gets none.
  for (const OutputVariable& variable : table.Variables()) {
    rules.tolerances.push_back(variable.isCurrent ? options.plotabstol : options.plotvntol);
  }
  return rules;
}

}  // namespace

// The order of the tests matters: a listed step variable comes before the iteration count, and
// both before the plot's own reference. A plot with none of these has no leading variable.
std::optional<OutputVariable> LeadingVariable(const PlotRequest& request) {
  if (ListsStepVariable(request)) return OutputVariable{request.step->label, request.step->type};
  if (request.listsIterations) return OutputVariable{"Iteration", "Iteration"};
  if (!HasReference(request.kind)) return std::nullopt;
  if (request.kind == PlotKind::kDcSweep) return OutputVariable{request.sweepName, request.sweepType};
  const char* const name = request.kind == PlotKind::kTransient ? "time" : "frequency";
  return OutputVariable{name, name};
}

bool IsRealWaveform(const PlotRequest& request) {
  return HasReference(request.kind) && request.kind != PlotKind::kAc && !ListsStepVariable(request);
}

PlotRecord::PlotRecord(const PlotRequest& request, VariableTable table, RawFileWriter& file, LiveFeed& live,
                       const Settings& settings, RunLog& log, std::optional<CompressionRules>* deferredRules)
    : table_(std::move(table)),
      file_(file),
      live_(live),
      isTransient_(request.kind == PlotKind::kTransient),
      isFirstStep_(file.PointCount() == 0),
      hasLeadingVariable_(LeadingVariable(request).has_value()),
      stepValue_(ListsStepVariable(request) ? std::optional(request.step->value) : std::nullopt),
      leadingName_(LeadingVariable(request) ? LeadingVariable(request)->name : ""),
      windowSize_(WindowSizeOf(request.options, file.Layout(), log)),
      variableCount_(table_.Variables().size()),
      largestReal_(file.Layout().doubles ? std::numeric_limits<double>::max() : std::numeric_limits<float>::max()),
      row_(file.Layout().RowLength()),
      sink_(&file),
      pointsUntilUpdate_(windowSize_ + kPipelineDelay) {
  // isFirstStep_ was settled above, from a file that had no points yet.
  file.BeginStep();
  if (file.Layout().ascii) return;
  if (IsCompressed(request, settings)) {
    CompressionRules rules = RulesFor(request, table_, settings);
    rules.windowSize = windowSize_;
    rules.doubles = file.Layout().doubles;
    // A caller that passes deferredRules receives the rules, and this record then sends its points
    // on uncompressed.
    if (deferredRules) {
      *deferredRules = std::move(rules);
    } else {
      compressor_ = MakeWindowCompressor(std::move(rules), file);
      sink_ = compressor_.get();
    }
  }
  // Comes last because it is bound to the sink chosen above. An ASCII file has returned earlier
  // and gets neither compression nor smoothing.
  if (isTransient_ && request.smoothRinging) smoother_.emplace(row_.size(), *sink_);
}

std::string PlotRecord::ListLastPoint() const {
  std::string text;
  const double* value = row_.data() + hasLeadingVariable_;
  for (const OutputVariable& variable : table_.Variables()) {
    AppendFormat(text, "%s:\t %g\t %s\n", variable.name, *value++, variable.type);
  }
  return text;
}

void PlotRecord::ClearWaveformPast() {
  // Points still held back by the smoother or compressor must reach the file now, to be dropped
  // with the rest instead of turning up after the clearing.
  Flush();
  live_.BeforeClearing(elapsed_);
  file_.DropRecordsOfStep();
  // The next point then sets a new time zero.
  offset_.reset();
  pointsUntilUpdate_ = windowSize_ + kPipelineDelay;
}

void PlotRecord::KeepWaveformFrom(double from) {
  if (!isTransient_ || !offset_) return;
  Flush();
  live_.BeforeCutting();
  // A hair earlier, so that a point at the very time stays.
  constexpr double kTimeTolerance = 1e-12;
  double shift = 0;
  // The file's times count from offset_, so the limit is converted. With an offset of 1 and a
  // limit of 3, records are kept from just under 2; if the file reports a shift of 2, the offset
  // becomes 3 and the elapsed time shrinks by 2.
  if (!file_.KeepRecordsOfStepFrom(from - *offset_ - kTimeTolerance, shift)) {
    live_.ReadBackFailed();
    InternalError(kUnreadableRecords);
  }
  *offset_ += shift;
  if (isFirstStep_) file_.SetOffset(*offset_);
  elapsed_ -= shift;
  file_.Publish();
}

void PlotRecord::Flush() {
  if (smoother_) {
    smoother_->Finish();
  } else {
    sink_->Finish();
  }
}

// For a transient plot the value is the time since the first point: with a first point at 2, one
// at 2.5 gives 0.5. Other plots give the step value if it leads, else the reference itself.
double PlotRecord::FirstOrUntimedLeadingValue(double reference) {
  if (!isTransient_) return stepValue_.value_or(reference);
  if (!offset_) {
    offset_ = reference;
    // The header has one offset for all steps; a later step must not shift those before it.
    if (isFirstStep_) file_.SetOffset(reference);
  }
  elapsed_ = reference - *offset_;
  return elapsed_;
}

void PlotRecord::FailNonFinite(double reference, double value, size_t variable) const {
  const std::string& name = table_.Variables()[variable].name;
  const std::string place = leadingName_.empty() ? "" : Format(" at %s = %g", leadingName_, stepValue_.value_or(reference));
  // A finite value fails when it exceeds the number type of the file, as 1e39 does in one of
  // floats.
  if (std::isfinite(value)) FatalError("%s is %g%s, more than the raw file can hold.", name, value, place);
  FatalError("The solution is no longer a number: %s is %s%s.", name, std::isnan(value) ? "not a number" : "infinite",
             place);
}

void PlotRecord::UpdateLiveFeed() {
  // The pipeline delay counts only towards the first update: with a window of 300 that comes after
  // 302 points, the following ones every 300.
  pointsUntilUpdate_ = windowSize_;
  live_.UpdateWhenDue();
}

}  // namespace orvane
