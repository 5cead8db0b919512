#include "engine/analyses/frequency_response.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

#include "foundation/clock.h"
#include "foundation/fft.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "waveform/rawdata/raw_format.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kFraSettleShare = 0.2;  // Of the sampling time, spent before the first sample.
// Each bin of the response is the value at that bin of a parabola fitted, in weighted least squares, to the ratios of
// the bins around it: the weight of a bin is the energy of the input there, times a bell of this half-width. A
// response that bends as a parabola is kept as it is, while the noise of single bins averages out; a bin without input,
// such as the DC bin of an input without a DC level, counts for nothing and gets the value of the parabola of the
// others. (Repeated smoothing with fixed weights would bend the lowest tones towards the DC bin by degrees.)
constexpr int kSmoothingReach = 3;
constexpr double kSmoothingBell[kSmoothingReach + 1] = {20, 15, 6, 1};

std::vector<std::complex<double>> SmoothResponse(const std::vector<std::complex<double>>& h,
                                                 std::span<const std::complex<double>> input) {
  const int m = static_cast<int>(h.size());
  std::vector<std::complex<double>> smooth = h;
  // A DC level far above the tones must not outweigh them: no bin counts for more than a tone does on average.
  double toneEnergy = 0;
  for (int j = 1; j < m; ++j) toneEnergy += std::norm(input[j]) / (m - 1);
  for (int k = 0; k < m; ++k) {
    // A DC level at least as strong as a tone is measured better than any fit of the tones would tell.
    if (k == 0 && std::norm(input[0]) >= toneEnergy) continue;
    // The normal equations of a + b x + c x², with x = j - k.
    double moment[5] = {};
    std::complex<double> right[3] = {};
    // The DC bin, when it has to be fitted, is fitted between the bins above it and their mirror images: the response
    // of a real circuit at a negative frequency is the conjugate of that at the positive one.
    for (int j = k == 0 ? -kSmoothingReach : std::max(0, k - kSmoothingReach); j <= std::min(m - 1, k + kSmoothingReach);
         ++j) {
      const int bin = std::abs(j);
      const std::complex<double> ratio = j < 0 ? std::conj(h[bin]) : h[bin];
      const double x = j - k;
      const double weight = std::min(std::norm(input[bin]), toneEnergy) * kSmoothingBell[std::abs(j - k)];
      if (bin >= m || !(weight > 0) || !std::isfinite(std::abs(ratio))) continue;
      double power = weight;
      for (int n = 0; n < 5; ++n, power *= x) moment[n] += power;
      right[0] += weight * ratio;
      right[1] += weight * x * ratio;
      right[2] += weight * x * x * ratio;
    }
    // a by Cramer's rule on the symmetric 3 x 3 system.
    const auto det = [](double a, double b, double c, double d, double e, double f, double g, double hh, double i) {
      return a * (e * i - f * hh) - b * (d * i - f * g) + c * (d * hh - e * g);
    };
    const double denominator =
        det(moment[0], moment[1], moment[2], moment[1], moment[2], moment[3], moment[2], moment[3], moment[4]);
    if (!(std::abs(denominator) > 1e-12 * moment[0] * moment[2] * moment[4])) continue;
    const std::complex<double> a =
        right[0] * (moment[2] * moment[4] - moment[3] * moment[3]) -
        moment[1] * (right[1] * moment[4] - moment[3] * right[2]) + moment[2] * (right[1] * moment[3] - moment[2] * right[2]);
    smooth[k] = a / denominator;
  }
  return smooth;
}

}  // namespace

FrequencyResponseRun::FrequencyResponseRun(SimCircuit& circuit) : circuit_(circuit) {
  const RunOptions& options = circuit.options;
  input_ = NodeOf(options.frain);
  output_ = NodeOf(options.fraout);
  count_ = options.frasamples;
  period_ = 1 / (2.0 * options.oversample * options.fraspan);
  branch_ = FindSource();
  tones_ = std::max(1, count_ / (2 * options.oversample));
  amplitude_ = options.fralevel / std::sqrt(static_cast<double>(tones_));
}

void FrequencyResponseRun::Start(double now) {
  startTime_ = now + kFraSettleShare * count_ * period_;
  const double df = 1 / (count_ * period_);
  const double stimulusStart = now;
  const double amplitude = amplitude_;
  const int tones = tones_;
  circuit_.seriesStimulus.voltage = [=](Real time) {
    const double t = static_cast<double>(time) - stimulusStart;
    if (t <= 0) return Real{0};
    double sum = 0;
    for (int k = 1; k < tones; ++k) {
      const double phase = -std::numbers::pi * k * (k - 1) / tones;
      sum += std::sin(kTwoPi * k * df * t + phase);
    }
    return static_cast<Real>(amplitude * sum);
  };
  circuit_.seriesStimulus.branch = branch_;
  circuit_.stopTime = static_cast<Real>(startTime_ + (count_ + 1e-4) * period_);
  circuit_.SetBreakpoint(circuit_.stopTime);
  circuit_.maxStep = Min(circuit_.maxStep, static_cast<Real>(period_ / 2));
  lastTime_ = now;
  lastIn_ = Voltage(input_);
  lastOut_ = Voltage(output_);
}

bool FrequencyResponseRun::Sample(double now) {
  const double vin = Voltage(input_), vout = Voltage(output_);
  bool clear = false;
  double t0 = lastTime_, in0 = lastIn_, out0 = lastOut_;
  const auto at = [&](double t, double before, double after) {
    return now > lastTime_ ? before + (after - before) * (t - lastTime_) / (now - lastTime_) : after;
  };
  while (t0 < now && !Done()) {
    if (index_ < 0) {
      if (now <= startTime_) break;
      if (t0 < startTime_) {
        in0 = at(startTime_, lastIn_, vin);
        out0 = at(startTime_, lastOut_, vout);
        t0 = startTime_;
      }
      index_ = 0;
      clear = true;
    }
    const double end = SampleEnd();
    const double t1 = std::min(now, end);
    const double in1 = at(t1, lastIn_, vin), out1 = at(t1, lastOut_, vout);
    inAccumulator_ += 0.5 * (in0 + in1) * (t1 - t0);
    outAccumulator_ += 0.5 * (out0 + out1) * (t1 - t0);
    if (t1 >= end) {
      inputs_.push_back(inAccumulator_ / period_);
      outputs_.push_back(outAccumulator_ / period_);
      inAccumulator_ = outAccumulator_ = 0;
      ++index_;
      // A long run keeps only its latest eighth of waveform, or so.
      const int eighth = count_ / 8;
      if (eighth > 0 && index_ % eighth == 0 && index_ <= count_ - eighth) clear = true;
    }
    t0 = t1;
    in0 = in1;
    out0 = out1;
  }
  lastTime_ = now;
  lastIn_ = vin;
  lastOut_ = vout;
  return clear;
}

void FrequencyResponseRun::Finish(const std::string& rawPath, const std::string& title, bool extended) {
  circuit_.seriesStimulus = {};
  if (!Done()) return;
  std::vector<std::complex<double>> in(inputs_.begin(), inputs_.end());
  std::vector<std::complex<double>> out(outputs_.begin(), outputs_.end());
  std::vector<std::complex<double>> unsmoothed;
  const std::vector<std::complex<double>> response =
      FrequencyResponseOfSamples(in, out, circuit_.options.fravref, circuit_.options.oversample, &unsmoothed);
  const std::string path = ReplaceExtension(rawPath, ".fra");
  circuit_.run.inputs.CheckOutput(path);
  WriteInspectionFiles(StripFileName(path), unsmoothed);
  WriteFrequencyResponseFile(path, title, response, 1 / (count_ * period_), extended);
  circuit_.run.gui.Listener().OpenFrequencyResponse(path, "gain");
}

void FrequencyResponseRun::WriteInspectionFiles(const std::string& folder, const std::vector<std::complex<double>>& response) const {
  std::string samples;
  for (const auto& [label, values] : {std::pair{"in", &inputs_}, std::pair{"out", &outputs_}}) {
    double mean = 0;
    for (const double value : *values) mean += value / std::max<size_t>(values->size(), 1);
    AppendFormat(samples, "\"%s\n", label);
    for (size_t k = 0; k < values->size(); ++k) AppendFormat(samples, "%g %g\n", k * period_, (*values)[k] - mean);
  }
  const double df = 1 / (count_ * period_);
  std::string transfer = "\n\"mag\n";
  for (size_t k = 0; k < response.size(); ++k) AppendFormat(transfer, "%g %g\n", k * df, std::abs(response[k]));
  transfer += "\n\"phase\n";
  for (size_t k = 0; k < response.size(); ++k) AppendFormat(transfer, "%g %g\n", k * df, std::arg(response[k]));
  const std::string samplesPath = JoinPath(folder, "fraTime.xg");
  const std::string transferPath = JoinPath(folder, "xfer.xg");
  circuit_.run.inputs.CheckOutput(samplesPath);
  circuit_.run.inputs.CheckOutput(transferPath);
  if (!SaveFile(samplesPath, samples) || !SaveFile(transferPath, transfer)) {
    circuit_.log.Notice("Could not write the inspection files of the frequency response\n");
  }
}

Equation FrequencyResponseRun::NodeOf(const std::string& name) const {
  const std::optional<Equation> node = circuit_.FindNode(name);
  if (!node || *node == kGround) FatalError("The frequency response needs a node \"%s\"", name);
  return *node;
}

Equation FrequencyResponseRun::FindSource() const {
  for (const DeviceInstance* instance : circuit_.devices.Instances()) {
    if (instance->model->type->kind != DeviceKind::kVoltageSource || instance->m == 0) continue;
    if (instance->nodes[0] != input_) continue;
    const Equation branch = circuit_.FindBranch(instance->name);
    if (branch != kGround) return branch;
  }
  FatalError("No Frequency Response Analysis source found at node \"%s\"", circuit_.options.frain);
}

std::vector<std::complex<double>> FrequencyResponseOfSamples(std::vector<std::complex<double>> input,
                                                             std::vector<std::complex<double>> output,
                                                             double referenceVoltage, int oversample,
                                                             std::vector<std::complex<double>>* unsmoothed) {
  const size_t n = std::min(input.size(), output.size());
  input.resize(n);
  output.resize(n);
  for (std::complex<double>& value : input) value += referenceVoltage;
  MixedRadixFft(input);
  MixedRadixFft(output);
  const size_t m = n / (2 * static_cast<size_t>(std::max(oversample, 1)));
  std::vector<std::complex<double>> h(m);
  for (size_t k = 0; k < m; ++k) h[k] = output[k] / input[k];
  if (unsmoothed) *unsmoothed = h;
  return SmoothResponse(h, std::span(input).first(m));
}

void WriteFrequencyResponseFile(const std::string& path, const std::string& title,
                                const std::vector<std::complex<double>>& response, double df, bool extendedPrecision) {
  std::string text =
      Format("Title: %s\nDate: %s\nPlotname: FRA Analysis\nFlags: complex\nNo. Variables: 2\n", title, GetDateString());
  AppendFormat(text, "No. Points: %s\nCommand: %s%s\n", FormatPointCount(std::ssize(response), 0), kRawCommandText,
               extendedPrecision ? " -- Alternate Solver" : "");
  text += "Variables:\n\t0\tfrequency\tfrequency\n\t1\tgain\tgain\nValues:\n";
  for (size_t k = 0; k < response.size(); ++k) {
    AppendFormat(text, "%d\t\t%.15e,%.15e\n\t%.15e,%.15e\n", k, k * df, 0.0, response[k].real(), response[k].imag());
  }
  if (!SaveFile(path, text)) FatalError("Could not create file \"%s\" for FRA data", path);
}

}  // namespace orvane::ORVANE_PRECISION
