// The silicon-on-insulator MOSFET's drain current over its body bias and its drain bias: a body driven forward and a
// rising drain only ever draw more current (gmbs and gds positive), whatever the gate, length or polarity.
#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

const std::string kCard = "tox=5n nch=6e17 k1=0.6 k2=0 soimod=0";

SimResult Soi(const std::string& cards) {
  SimSetup setup;
  setup.settings.soiNodes = true;
  return Simulate(cards, setup);
}

// The drain current along a sweep, in the device's own polarity, with the point of its smallest step up.
struct Rise {
  double least = 1e300;
  double at = 0;
};

Rise LeastRise(const SimResult& result, int type) {
  const Waveform id = result.Trace("Id(M1)");
  Rise rise;
  for (size_t i = 1; i < id.y.size(); ++i) {
    const double step = type * (id.y[i] - id.y[i - 1]);
    if (step < rise.least) rise = {step, id.x[i]};
  }
  return rise;
}

TEST(B3soiSweep, AForwardBodyDrawsMoreCurrent) {
  for (const int type : {1, -1}) {
    for (const char* length : {"0.5u", "5u"}) {
      for (const double vg : {0.8, 1.2, 2.0, 3.0}) {
        for (const double vd : {0.1, 2.0}) {
          const SimResult result = Soi(Format("Vd d 0 %g\nVg g 0 %g\nVp p 0 0\nM1 d g 0 0 p n1 w=10u l=%s\n"
                                              ".model n1 %s level=9 vth0=%g %s\n.dc Vp 0 %g %g",
                                              type * vd, type * vg, length, type > 0 ? "nmos" : "pmos", type * 0.5,
                                              kCard, type * 0.8, type * 0.05));
          ASSERT_TRUE(result.ok) << result.errorText;
          const Rise rise = LeastRise(result, type);
          EXPECT_GT(rise.least, 0) << "type " << type << " l " << length << " vg " << vg << " vd " << vd
                                   << ": falls at vp " << rise.at;
        }
      }
    }
  }
}

TEST(B3soiSweep, ARisingDrainDrawsMoreCurrentTiedOrFloating) {
  // The floating body rises past the impact ionisation's onset (the kink), and with it the current; without
  // self-heating nothing makes the current fall.
  const std::pair<const char*, const char*> bodies[] = {
      {"M1 d g 0 0 0 n1", ""},
      {"M1 d g 0 0 n1", "alpha0=1e-4 beta2=0.4 vdsatii0=0.8"},
      {"M1 d g 0 0 n1", "alpha0=1e-3 beta2=0.1 vdsatii0=1.2"},
  };
  for (const int type : {1, -1}) {
    for (const auto& [element, ionisation] : bodies) {
      for (const double vg : {1.0, 2.0, 3.0}) {
        const SimResult result = Soi(Format("Vd d 0 0\nVg g 0 %g\n%s w=10u l=0.5u\n.model n1 %s level=9 vth0=%g %s %s\n"
                                            ".dc Vd %g %g %g",
                                            type * vg, element, type > 0 ? "nmos" : "pmos", type * 0.5, kCard,
                                            ionisation, type * 0.05, type * 3.0, type * 0.05));
        ASSERT_TRUE(result.ok) << result.errorText;
        const Rise rise = LeastRise(result, type);
        EXPECT_GT(rise.least, 0) << "type " << type << " " << element << " " << ionisation << " vg " << vg
                                 << ": falls at vd " << rise.at;
      }
    }
  }
}

}  // namespace
}  // namespace orvane
