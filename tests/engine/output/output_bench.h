// Drives the output stage as an analysis would, with a circuit of made-up currents, and takes its raw file apart.
#pragma once

#include <gmock/gmock.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/common/fatal_error.h"
#include "engine/common/run_log.h"
#include "engine/output/engine_listener.h"
#include "engine/output/run_output.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "settings/settings.h"
#include "support/scratch_folder.h"

namespace orvane {

// The current of a row is 10 times the instance's number from 1, plus the row.
struct MadeUpCircuit : CircuitView {
  int InstanceCount() const override { return instances.size(); }
  void DescribeInstance(int instance, ProbedInstance& out) const override { out = instances[instance]; }
  std::vector<CallPort> Ports() const override { return ports; }
  std::vector<PortConnection> PortConnections() const override { return connections; }
  void ReadCurrents(std::span<const ProbeRef> probes, std::span<double> currents) const override {
    Read(probes, currents);
  }
  void ReadAcCurrents(std::span<const ProbeRef> probes, std::span<std::complex<double>> currents) const override {
    Read(probes, currents);
  }
  // Serves real and complex currents alike. Row 3 of instance 2 gives 10*3+3=33. Rows should stay
  // below 10 to be told apart: row 10 of instance 0 gives 20, as does row 0 of instance 1.
  static void Read(std::span<const ProbeRef> probes, auto currents) {
    for (size_t i = 0; i < probes.size(); ++i) currents[i] = 10 * (probes[i].instance + 1) + probes[i].row;
  }

  std::vector<ProbedInstance> instances;
  std::vector<CallPort> ports;
  std::vector<PortConnection> connections;
};

using Rows = std::vector<std::vector<double>>;

struct RawContents {
  explicit RawContents(const std::string& bytes) {
    // Both labels are 8 characters long with their line break. The absent one is found at npos, so
    // the minimum picks the one that is there.
    const size_t dataStart = std::min(bytes.find("Binary:\n"), bytes.find("Values:\n")) + 8;
    header = bytes.substr(0, dataStart);
    data = bytes.substr(dataStart);
    for (const std::string_view line : SplitLines(header)) {
      // Variable lines begin with a tab; the second word is the name, after the number.
      if (line.starts_with('\t')) names.emplace_back(SplitWords(line)[1]);
    }
  }

  // The label must occur in the header, since its absence is not checked.
  double Field(std::string_view label) const { return ParseDecimal(header.substr(header.find(label) + label.size())); }

  // Of a binary file, whose size must agree with its header.
  Rows Records() const {
    const bool complex = header.find(" complex") != kNotFound;
    const bool doubles = complex || header.find(" double") != kNotFound;
    // A complex variable takes two numbers, the real part and then the imaginary part.
    Rows rows(Field("No. Points:"), std::vector<double>(names.size() * (complex ? 2 : 1)));
    size_t position = 0;
    // The argument's type sets the width, 8 bytes for 0.0 and 4 for 0.0F. Beyond the end the zero
    // is returned, but the position still advances, so the size check after the loop fails.
    const auto take = [&](auto value) {
      if (position + sizeof value <= data.size()) std::memcpy(&value, data.data() + position, sizeof value);
      position += sizeof value;
      return static_cast<double>(value);
    };
    for (std::vector<double>& row : rows) {
      // The reference value is a double even in a file of floats: with one float variable beside
      // it a record has 12 bytes.
      for (size_t i = 0; i < row.size(); ++i) row[i] = i == 0 || doubles ? take(0.0) : take(0.0F);
    }
    EXPECT_EQ(position, data.size());
    return rows;
  }

  std::string header;
  std::string data;
  std::vector<std::string> names;
};

// A test changes settings, request or circuit first and then calls Run, or Start, Plot and Raw for
// finer steps.
class OutputBench : public testing::Test {
 protected:
  // Begins a new raw file.
  RunOutput& Start(std::vector<std::string> cards = {}) {
    // The earlier stage ends before the log is cleared, so nothing it writes on its way out
    // appears in the new log.
    output.reset();
    logText.clear();
    output.emplace(OutputSetup{"Bench", folder.PathOf("bench.raw"), folder.Path(), std::move(cards)}, settings, log,
                   *gui);
    return *output;
  }

  // One plot. Each row holds the reference value and then the solution.
  void Plot(const Rows& rows) {
    output->BeginPlot(circuit, request);
    Add(rows);
    output->EndPlot();
  }

  void Add(const Rows& rows) {
    for (const std::vector<double>& row : rows) output->OutputDataPoint(row[0], std::span(row).subspan(1));
  }

  RawContents Run(const Rows& rows, std::vector<std::string> cards = {}) {
    Start(std::move(cards));
    Plot(rows);
    return Raw();
  }

  RawContents Raw() const { return RawContents(folder.Read("bench.raw")); }

  static Rows Sampled(int count, double step, const std::function<double(double)>& signal) {
    Rows rows;
    // Multiplying instead of adding up keeps rounding errors from growing along the rows.
    for (int i = 0; i < count; ++i) rows.push_back({i * step, signal(i * step)});
    return rows;
  }

  static std::string FailureOf(const std::function<void()>& action) {
    try {
      // Only a SimulationError becomes text; any other exception goes on to the test framework.
      action();
    } catch (const SimulationError& error) {
      return error.what();
    }
    return "no failure";
  }

  ScratchFolder folder;
  Settings settings;
  std::string logText;
  RunLog log{[this](std::string_view text) { logText += text; }};
  // Filled from the start, because Start dereferences it.
  std::optional<EngineGuiFlags> gui{std::in_place};
  MadeUpCircuit circuit;
  PlotRequest request{.kind = PlotKind::kTransient, .variables = {{"out", 0}}};
  // Declared last and so destroyed first, while the settings, log, flags and folder it was given
  // still exist.
  std::optional<RunOutput> output;
};

}  // namespace orvane
