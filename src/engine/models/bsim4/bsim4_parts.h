// What the files of the BSIM4 kind share and the rest of the engine does not: the model's constants and limited
// exponential, the quantities that the parts of one evaluation of the device equations pass on, and the steps of the
// temperature pass.
#pragma once

#include "engine/models/bsim4/bsim4_eval.h"

namespace orvane::ORVANE_PRECISION {
namespace bsim4 {

constexpr Real kEps0 = 8.85418e-12;
constexpr Real kEpsSi = 1.03594e-10;
constexpr Real kExpThreshold = 34;
constexpr Real kMinExp = 1.713908431e-15;
constexpr Real kMaxExp = 5.834617425e14;

// exp with the model's limits.
template <class T>
T LimitedExp(const T& x) {
  if (x.value > kExpThreshold) return T(kMaxExp);
  if (x.value < -kExpThreshold) return T(kMinExp);
  return Exp(x);
}

}  // namespace bsim4

// What the equations of the channel pass on to those of the leakages and the charges, in the n-channel sense.
struct Bsim4Channel {
  int mode = 1;
  // Between the device's own inner nodes.
  B4Dual vgsP, vdsP, vbsP, vgdP, vbdP;
  // In the frame of the channel, whose drain is the end at the higher potential.
  B4Dual vds;
  B4Dual vbseff, sqrtPhis, vth, n;
  // The gate voltages after poly depletion, at the source and drain ends and at the frame's source.
  B4Dual vgsEffP, vgdEffP, vgsEff;
  B4Dual vgsteff, abulk0, vdseff;
  B4Dual vfbeff;  // The flat band of the accumulation and depletion charges.
};

// Gate-induced drain and source leakage and gate tunnelling.
void Bsim4EvaluateLeakages(const Bsim4Model& model, const Bsim4Instance& instance, const Bsim4Channel& channel,
                           Bsim4Intrinsic& out);
// The intrinsic charges.
void Bsim4EvaluateCharges(const Bsim4Model& model, const Bsim4Instance& instance, const Bsim4Channel& channel,
                          Bsim4Intrinsic& out);

// The steps of the temperature pass after the model's own: the set of a size, and an instance's values.
void Bsim4BuildSizeSet(Bsim4Model& model, const Bsim4Instance& instance, Bsim4SizeParamSet& set, SimCircuit& circuit);
void Bsim4InstanceValues(Bsim4Model& model, Bsim4Instance& instance, SimCircuit& circuit);

}  // namespace orvane::ORVANE_PRECISION
