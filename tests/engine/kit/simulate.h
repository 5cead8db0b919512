// Runs a netlist text through the real reader, solver and output stage, and reads the results back from the raw file.
//
//     const SimResult result = Simulate("V1 in 0 1\n R1 in out 1k\n C1 out 0 1u ic=0\n .tran 5m");
//     EXPECT_NEAR(result.At("V(out)", 1e-3), 1 - std::exp(-1), 1e-4);
#pragma once

#include <complex>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_simulation.h"
#include "support/scratch_folder.h"

namespace orvane {

class CRawData;

struct Waveform {
  // Between the points in a straight line.
  double At(double where) const;
  double Max(double from = -1e300, double to = 1e300) const;
  double Min(double from = -1e300, double to = 1e300) const;
  double Integral(double from, double to) const;
  // Where it passes the level upwards, or downwards.
  std::vector<double> Rises(double level) const;
  std::vector<double> Falls(double level) const;

  std::vector<double> x;
  std::vector<double> y;
};

struct SimSetup {
  Settings settings;
  std::map<std::string, std::string> files;  // Written beside the netlist.
  EngineGuiFlags* gui = nullptr;
  std::shared_ptr<ScratchFolder> folder;  // Where the run takes place, if not in a folder of its own.
};

// Asking for data that the run did not leave throws, with the run's error as the message.
class SimResult : public RunResult {
 public:
  // Of the first point, as of .op and .tf. In their stepped plots, Trace gives the values over the stepped quantity.
  double Op(std::string_view name) const;
  // Steps count from 0, and so do the curves of a nested DC sweep.
  Waveform Trace(std::string_view name, size_t step = 0) const;
  double At(std::string_view name, double where, size_t step = 0) const { return Trace(name, step).At(where); }
  std::complex<double> Ac(std::string_view name, size_t point = 0) const;

  bool Has(std::string_view name) const;
  CRawData& Raw() const;
  // The number after "name = " in the log.
  double Figure(std::string_view name) const;

  std::string log;
  std::shared_ptr<ScratchFolder> folder;  // Holds test.cir, test.raw and whatever else the run wrote.

 private:
  size_t Column(std::string_view name) const;

  mutable std::shared_ptr<CRawData> raw_;
};

// `cards` has no title line, and may be indented. Unless its own options say otherwise, every point is stored, and as a
// double.
SimResult Simulate(std::string_view cards, const SimSetup& setup = {});

}  // namespace orvane
