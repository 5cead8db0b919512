/*
 * Turns .wave cards into statements, then streams a transient's values to a PCM sound file at a
 * fixed sample rate. Parsing checks the fields of a card, and the WaveFile constructor ties each
 * trace to a solution index, a current probe or ground before it creates the file. Each simulated
 * point passes from AddPoint to WriteSamples, which interpolates between the last point and this
 * one at the evenly spaced sample times, and WriteSample quantizes one channel's value. Points
 * must come in rising time, and Close must follow the last one, since only then does the header
 * get the true data size.
 */
#include "engine/output/wave_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/common/fatal_error.h"
#include "engine/output/save_list.h"
#include "expr/spice_number.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "waveform/rawdata/variable_names.h"

namespace orvane {
namespace {

constexpr int kMaxBits = 32;
constexpr size_t kMaxChannels = 65535;
constexpr std::uint32_t kHeaderSize = 44;
constexpr std::uint32_t kRiffPreambleSize = 8;
constexpr std::uint32_t kFormatChunkSize = 16;
constexpr std::uint16_t kPcmFormat = 1;

// The next word, or the text between double quotes.
std::string_view TakeField(std::string_view& cursor) {
  // A field without a closing quote runs to the end of the card, and an exhausted cursor gives an
  // empty field, which callers test for. The min keeps the removal of the delimiter from passing
  // the end.
  cursor = TrimLeft(cursor);
  const bool quoted = cursor.starts_with('"');
  cursor.remove_prefix(quoted);
  const std::string_view field = cursor.substr(0, cursor.find_first_of(quoted ? "\"" : " \t"));
  cursor.remove_prefix(std::min(field.size() + 1, cursor.size()));
  return field;
}

WaveStatement ParseWaveStatement(std::string_view card, bool accept3k4) {
  // An unreadable number becomes 0, which the range checks below reject.
  const auto number = [&](std::string_view field) { return ParseSpiceNumber(field, accept3k4).value_or(0); };
  std::string_view cursor = card;
  // Skips the statement's own keyword.
  TakeField(cursor);

  WaveStatement statement;
  statement.fileName = TakeField(cursor);
  if (statement.fileName.empty()) FatalError("Bad .wave syntax: Expected filename after: \"%s\"", card);

  const std::string_view bitsField = TakeField(cursor);
  if (bitsField.empty()) FatalError("Bad .wave syntax: Expected number of bits after filename in: \"%s\"", card);
  const double bits = std::trunc(number(bitsField));
  // Written as a negated range so that a NaN fails too. Fractions are already cut off, so 16.9
  // counts as 16.
  if (!(bits >= 1 && bits <= kMaxBits)) FatalError("Number of bits in a .wave statement must from 1 to 32: %s", card);
  statement.bits = static_cast<int>(bits);

  const double rate = std::round(number(TakeField(cursor)));
  if (!(rate >= 1 && rate <= std::numeric_limits<std::int32_t>::max())) {
    FatalError("Invalid sample rate specified in .wave statement: %s", card);
  }
  statement.sampleRate = static_cast<std::int32_t>(rate);

  statement.writtenNames = SplitTraceWords(cursor, TraceCase::kAsWritten);
  if (statement.writtenNames.empty()) FatalError("No traces listed in .wave statement:\n   %s", card);
  // The header holds the channel count in 16 bits, so further traces are dropped. This comes
  // before the lower-case copies are made, which keeps both lists parallel.
  statement.writtenNames.resize(std::min(statement.writtenNames.size(), kMaxChannels));
  for (const std::string& name : statement.writtenNames) statement.traceNames.push_back(ToLower(name));
  return statement;
}

// `written` is the trace as the card has it.
ProbeRef FindDeviceCurrent(const CircuitView& circuit, std::string_view trace, std::string_view written) {
  // The trace must contain a parenthesis, or the substr below would start past its end. "ic(q1)"
  // splits into the prefix "ic" and the device "q1".
  const std::string_view prefix = trace.substr(0, trace.find('('));
  std::string_view device = trace.substr(prefix.size() + 1);
  device = device.substr(0, device.find(')'));
  if (device.empty()) FatalError("Missing device name for .wav file in \"%s\"", written);

  ProbedInstance instance;
  for (int index = 0; index < circuit.InstanceCount(); ++index) {
    circuit.DescribeInstance(index, instance);
    if (instance.unsaved || (instance.name != device && DisplayInstanceName(instance.name) != device)) continue;
    for (const CurrentProbe& probe : instance.probes) {
      if (EqualsNoCase(probe.prefix, prefix)) return {index, probe.row};
    }
    // The first saved instance of that name decides; no later one is searched for the probe.
    FatalError("No such device current, \"%s\", in this device for the .wav file\n", written);
  }
  FatalError("Couldn't find device \"%s\" for .wav file\n", written);
}

int FindNode(std::span<const SolutionVariable> variables, std::string_view node, std::string_view written) {
  for (const SolutionVariable& variable : variables) {
    if (!variable.hidden && StripHierarchyMarks(variable.name) == node) return variable.index;
  }
  FatalError("Couldn't find node V(%s) for .wav file.", written);
}

// The type of the argument sets the width of the field, so callers cast to the exact size. The
// bytes are copied as they lie in memory, which relies on a little-endian host.
template <class Integer>
void AppendLittleEndian(std::string& bytes, Integer value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The sample for a value from -1 to 1, in the top bits of the result.
std::uint32_t Quantize(double value, int bytesPerSample) {
  constexpr double kFullScale8 = 127;
  constexpr double kZero8 = 128;
  constexpr double kFullScale16 = 32767;
  constexpr double kFullScale32 = 2147483647;
  switch (bytesPerSample) {
    // One-byte samples are unsigned in a WAV file, with silence at 128, so -1 to 1 maps to 1 to
    // 255. Wider samples are signed.
    case 1: return static_cast<std::uint32_t>(std::lround(value * kFullScale8 + kZero8)) << 24;
    case 2: return static_cast<std::uint32_t>(std::lround(value * kFullScale16)) << 16;
    // Rounded at 32-bit scale; WriteSample shifts the surplus low bits out.
    case 3: return static_cast<std::uint32_t>(std::lround(value * kFullScale32));
    default: return static_cast<std::uint32_t>(static_cast<std::int32_t>(value * kFullScale32));
  }
}

}  // namespace

std::vector<WaveStatement> ParseWaveStatements(std::span<const std::string> controlCards, bool accept3k4) {
  std::vector<WaveStatement> statements;
  for (const std::string& card : controlCards) {
    if (IsPrefixNoCase(".wav", card)) statements.push_back(ParseWaveStatement(card, accept3k4));
  }
  return statements;
}

// Traces are resolved before the file is created, so an unknown name ends the run without
// replacing an existing file. Bits round up to whole bytes: 12 bits take 2.
WaveFile::WaveFile(const WaveStatement& statement, const std::string& netlistFolder, const CircuitView& circuit,
                   std::span<const SolutionVariable> variables, const RunInputs* inputs)
    : circuit_(&circuit), bits_(statement.bits), bytesPerSample_((bits_ + 7) / 8), sampleRate_(statement.sampleRate) {
  for (size_t i = 0; i < statement.traceNames.size(); ++i) {
    const std::string& trace = statement.traceNames[i];
    const std::string_view written = i < statement.writtenNames.size() ? statement.writtenNames[i] : trace;
    Channel& channel = channels_.emplace_back();
    if (trace.find('(') != std::string::npos) {
      channel.probe = FindDeviceCurrent(circuit, trace, written);
    } else if (trace != "0" && trace != "gnd") {
      channel.solutionIndex = FindNode(variables, trace, written);
    }
  }
  const std::string path = AbsolutePath(ExpandEnvVars(statement.fileName), netlistFolder);
  // Must precede CreateReplacing, which would already have replaced an input.
  if (inputs) inputs->CheckOutput(path);
  file_ = OutputFile::CreateReplacing(path);
  if (!file_) FatalError("Trouble creating output .wav file: %s", path);
  // Holds the place with a sample count of zero; Close overwrites it with a header of the same
  // length.
  file_->Append(Header());
}

void WaveFile::Close() {
  file_->Overwrite(0, Header());
  file_->Close();
}

// Sizes follow from the samples written so far. Two 16-bit channels with 100 samples each give a
// frame of 4 bytes, 400 bytes of data and a RIFF size of 436, which leaves out the first 8 bytes
// of the file.
std::string WaveFile::Header() const {
  const auto frameSize = static_cast<std::uint32_t>(bytesPerSample_ * channels_.size());
  const auto dataSize = static_cast<std::uint32_t>(frameSize * sampleCount_);
  std::string header = "RIFF";
  AppendLittleEndian(header, dataSize + kHeaderSize - kRiffPreambleSize);
  header += "WAVEfmt ";
  AppendLittleEndian(header, kFormatChunkSize);
  AppendLittleEndian(header, kPcmFormat);
  AppendLittleEndian(header, static_cast<std::uint16_t>(channels_.size()));
  AppendLittleEndian(header, sampleRate_);
  AppendLittleEndian(header, sampleRate_ * frameSize);
  AppendLittleEndian(header, static_cast<std::uint16_t>(frameSize));
  AppendLittleEndian(header, static_cast<std::uint16_t>(bits_));
  header += "data";
  AppendLittleEndian(header, dataSize);
  return header;
}

void WaveFile::WriteSamples(double time) {
  for (Channel& channel : channels_) {
    if (channel.probe) circuit_->ReadCurrents({&*channel.probe, 1}, {&channel.value, 1});
  }
  // The due time comes from the count rather than a running sum, so rounding errors don't build
  // up. At 1000 samples a second, a step from 0.0015 to 0.0035 writes the samples due at 0.002 and
  // 0.003, with shares 0.25 and 0.75. A step that reaches no due time writes nothing.
  for (double due; (due = static_cast<double>(sampleCount_) / sampleRate_) <= time; ++sampleCount_) {
    // At the first point, time 0, there is no interval to divide by, and the share of 1 takes the
    // present value.
    const double share = time > lastTime_ ? (due - lastTime_) / (time - lastTime_) : 1;
    for (const Channel& channel : channels_) WriteSample(std::lerp(channel.lastValue, channel.value, share));
    // The size fields of the header have 32 bits.
    if (file_->Size() > std::numeric_limits<std::uint32_t>::max())
      FatalError("A .wav file cannot hold more than 4 GB.");
  }
  // Done even when no sample was due, so that the next interpolation starts from this point.
  for (Channel& channel : channels_) channel.lastValue = channel.value;
  lastTime_ = time;
}

void WaveFile::WriteSample(double value) {
  // Values beyond -1 to 1 clip. A NaN would pass through clamp and has no defined integer
  // conversion, so it becomes silence.
  const double clamped = std::isnan(value) ? 0 : std::clamp(value, -1.0, 1.0);
  // Keeps the top bits_ bits, then aligns them to the top of the sample's bytes, with zeros below.
  // For 12 bits, a value of 1 goes from 0x7FFF0000 to 0x7FF and is stored as 0x7FF0.
  const std::uint32_t significant = Quantize(clamped, bytesPerSample_) >> (kMaxBits - bits_);
  const std::uint32_t sample = significant << (8 * bytesPerSample_ - bits_);
  std::memcpy(file_->Extend(bytesPerSample_), &sample, bytesPerSample_);
}

}  // namespace orvane
