// One MOSFET between ideal sources, for the tests of all its kinds.
#pragma once

#include <numbers>
#include <string>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {

struct MosBench {
  // The gate has the AC stimulus.
  SimResult Run(const std::string& analysis = ".op") const {
    return Simulate(Format("Vg g 0 %.12g ac 1\nVd d 0 %.12g\nVb b 0 %.12g\nM1 d g 0 b n %s\n.model n %s\n%s", vgs, vds,
                           vbs, instance, model, analysis));
  }
  double DrainCurrent() const { return Run().Op("Id(m1)"); }
  // By which the gate's voltage drives a current into the terminal of `probe`.
  double Capacitance(const char* probe = "Ig(m1)") const {
    return Run(".ac list 1").Ac(probe).imag() / (2 * std::numbers::pi);
  }

  std::string model;
  double vgs = 3;
  double vds = 5;
  double vbs = 0;
  std::string instance;
};

}  // namespace orvane
