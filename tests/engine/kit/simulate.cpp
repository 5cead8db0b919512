/*
 * Turns netlist text into a finished run and gives tests ways to measure it. Simulate writes the
 * input into a folder, runs the engine there and returns a SimResult that holds the log and shares
 * the folder. The raw file is opened only when a lookup first needs it, so the folder has to
 * outlive the run. Trace copies one step of a variable into a Waveform, whose measurements
 * interpolate linearly between the stored points.
 */
#include "engine/kit/simulate.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/numbers.h"
#include "foundation/text.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

// The points within the range, with its ends where they lie within the data.
Waveform Cut(const Waveform& wave, double from, double to) {
  Waveform cut;
  const auto add = [&](double x, double y) {
    cut.x.push_back(x);
    cut.y.push_back(y);
  };
  // An end inside the data gets an interpolated point, so a peak or area counts the partial
  // segment there. The default ends of ±1e300 add none.
  if (from > wave.x.front()) add(from, wave.At(from));
  for (size_t i = 0; i < wave.x.size(); ++i) {
    if (wave.x[i] >= from && wave.x[i] <= to) add(wave.x[i], wave.y[i]);
  }
  if (to < wave.x.back()) add(to, wave.At(to));
  return cut;
}

std::vector<double> Crossings(const Waveform& wave, double level, int direction) {
  std::vector<double> crossings;
  for (size_t i = 1; i < wave.x.size(); ++i) {
    const double before = direction * (wave.y[i - 1] - level);
    const double after = direction * (wave.y[i] - level);
    // Starting on the level is no crossing, but reaching it is. From y = 0 at x = 0 to y = 4 at x
    // = 1 with level 1, before is -1 and after is 3, so the crossing lies at x = 0.25. The divisor
    // can't be zero, since before is negative and after is not.
    if (before < 0 && after >= 0) crossings.push_back(std::lerp(wave.x[i - 1], wave.x[i], before / (before - after)));
  }
  return crossings;
}

}  // namespace

double Waveform::At(double where) const {
  for (size_t i = 0; i < x.size(); ++i) {
    // Allows for rounding in a stored abscissa. The tolerance is relative, so at 0 only an exact
    // match counts.
    if (std::abs(x[i] - where) <= 1e-14 * std::abs(where)) return y[i];
    if (i > 0 && (x[i - 1] < where) != (x[i] < where)) {
      return std::lerp(y[i - 1], y[i], (where - x[i - 1]) / (x[i] - x[i - 1]));
    }
  }
  throw std::runtime_error(std::to_string(where) + " lies outside the data");
}

double Waveform::Max(double from, double to) const { return std::ranges::max(Cut(*this, from, to).y); }
double Waveform::Min(double from, double to) const { return std::ranges::min(Cut(*this, from, to).y); }

double Waveform::Integral(double from, double to) const {
  const Waveform cut = Cut(*this, from, to);
  double sum = 0;
  for (size_t i = 1; i < cut.x.size(); ++i) sum += (cut.x[i] - cut.x[i - 1]) * (cut.y[i] + cut.y[i - 1]) / 2;
  return sum;
}

std::vector<double> Waveform::Rises(double level) const { return Crossings(*this, level, 1); }
std::vector<double> Waveform::Falls(double level) const { return Crossings(*this, level, -1); }

CRawData& SimResult::Raw() const {
  if (!ok) throw std::runtime_error("The run failed: " + errorText);
  if (!raw_) {
    raw_ = CRawData::Open(folder->PathOf("test.raw"));
    if (!raw_) throw std::runtime_error("The run left no raw file:\n" + log);
    // Every variable is marked before the one load, since later lookups by any name use this same
    // cached object.
    for (size_t variable = 0; variable < raw_->VariableCount(); ++variable) raw_->MarkNeeded(variable);
    raw_->LoadRawTraces();
  }
  return *raw_;
}

bool SimResult::Has(std::string_view name) const { return Raw().FindVariable(name).has_value(); }

size_t SimResult::Column(std::string_view name) const {
  if (const auto column = Raw().FindVariable(name)) return *column;
  std::string message = "There is no " + std::string(name) + " among";
  for (const RawVariable& variable : Raw().Variables()) message += " " + variable.name;
  throw std::runtime_error(message);
}

double SimResult::Op(std::string_view name) const { return Raw().Column(Column(name))[0]; }

Waveform SimResult::Trace(std::string_view name, size_t step) const {
  const CRawData& raw = Raw();
  const RawColumn column = raw.Column(Column(name));
  const auto [first, last] = raw.StepRange(step);
  Waveform wave;
  // The step's last point is included.
  for (size_t point = first; point <= last; ++point) {
    wave.x.push_back(raw.AbscissaAt(point) + raw.Header().offset);
    wave.y.push_back(column[point]);
  }
  return wave;
}

std::complex<double> SimResult::Ac(std::string_view name, size_t point) const {
  return Raw().ComplexValue(Column(name), point);
}

double SimResult::Figure(std::string_view name) const {
  // The leading line break ties the name to the start of a line, so "gain" doesn't match within
  // "again = 2".
  const std::string label = "\n" + std::string(name) + " = ";
  const size_t place = log.find(label);
  if (place == log.npos) throw std::runtime_error("The log has no " + std::string(name) + ":\n" + log);
  return ParseDecimal(std::string_view(log).substr(place + label.size()));
}

SimResult Simulate(std::string_view cards, const SimSetup& setup) {
  SimResult result;
  result.folder = setup.folder ? setup.folder : std::make_shared<ScratchFolder>();
  const ScratchFolder& folder = *result.folder;
  for (const auto& [name, bytes] : setup.files) folder.Write(name, bytes);
  // The first line of a netlist is its title, so the cards start after it.
  std::string netlist = "A test\n.options plotwinsize=0 numdgt=15\n";
  for (std::string_view line : SplitLines(cards)) netlist.append(TrimLeft(line)).append("\n");

  const RunRequest request{.netlistPath = folder.Write("test.cir", netlist),
                           .rawPath = folder.PathOf("test.raw"),
                           .logPath = folder.PathOf("test.log"),
                           .settings = setup.settings,
                           .reader = {.libraryFolders = {LibraryFolder() + "/cmp", LibraryFolder() + "/sub"}}};
  EngineGuiFlags noWindow;
  // Assigns only the base part, which leaves the folder set above in place.
  static_cast<RunResult&>(result) = RunSimulation(request, setup.gui ? *setup.gui : noWindow);
  result.log = DecodeText(folder.Read("test.log")).text;
  return result;
}

}  // namespace orvane
