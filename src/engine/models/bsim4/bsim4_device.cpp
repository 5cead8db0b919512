// The BSIM4 kind as the core sees it: its small-signal model, noise, probes, operating-point table and the
// operations around the Newton loop.
#include "engine/core/device_type.h"
#include "engine/core/noise_record.h"
#include "engine/core/state_history.h"
#include "engine/core/truncation.h"
#include "engine/devices/nonlinear_branch.h"
#include "engine/models/bsim4/bsim4_eval.h"
#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Serves the flicker noise expressions below. The thermal densities get their temperature through
// NoiseRecord and don't use this constant.
constexpr Real kBoltzmannSi = 1.3806503e-23;

// The admittance of one device at a slot by one of its voltages, at the frequency of the analysis.
Complex Admittance(const Bsim4Instance& b4, int row, int control, Real omega) {
  // Dereferenced without a test, so a caller must first check that the instance has a small-signal
  // model, as both callers here do.
  const Bsim4SmallSignal& small = *b4.smallSignal;
  Complex y{small.conductance[row][control], omega * small.capacitance[row][control]};
  // The sum above already holds the channel's undelayed share, so both branches add just the
  // difference between the delayed and the undelayed channel. The body row isn't listed and keeps
  // its plain capacitance.
  if (b4.acnqs != 0 && b4.taunet > 0 && (row == kB4dP || row == kB4sP || row == kB4gP)) {
    // The channel follows its charge with the delay of the non-quasi-static time constant.
    const Real t0 = omega * b4.taunet, t2 = 1 / (1 + t0 * t0), t3 = t0 * t2;
    if (row == kB4gP) {
      const Real cg = small.channelCapacitance[kB4gP][control], cb = small.channelCapacitance[kB4bP][control];
      // The delay acts on the gate and body capacitances taken together. Multiplied out, the added
      // term is jω(cg + cb) · (1 / (1 + jωτ) - 1), which is zero without delay.
      y += Complex{omega * t3 * (cg + cb), omega * t2 * (cg + cb) - omega * cb} - Complex{0, omega * cg};
    } else {
      const Complex channel{small.channelConductance[row][control], omega * small.channelCapacitance[row][control]};
      y += channel * Complex{t2, -t3} - channel;
    }
  }
  return y;
}

void Bsim4AcLoadAll(Bsim4Models& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const Bsim4Model&, Bsim4Instance& b4) {
    if (!b4.smallSignal) return;
    for (int row = 0; row < kB4NodeCount; ++row) {
      std::array<Complex, kB4ControlCount> y;
      for (int control = 0; control < kB4ControlCount; ++control) y[control] = Admittance(b4, row, control, circuit.omega);
      // The charge node's row gets a unit real admittance on its own voltage, on top of whatever
      // its conductances hold.
      if (row == kB4q && b4.trnqs != 0) y[kB4Vq] += 1;
      b4.stamps.AddAc(row, y, b4.m);
    }
  });
}

// A current of the last load, carried along its row to the voltages of another solution (the charge node's aside).
Real PredictedCurrent(const Bsim4Instance& b4, Real current, const std::array<Real, kB4ControlCount>& row,
                      const std::vector<Real>& solution, int type) {
  // First-order extrapolation: the current plus slope times voltage change, summed over the
  // controls. With 1 mA, a slope of 2 mS and a voltage that moved from 1.00 to 1.01 V, the result
  // is 1.02 mA. The current, the row and voltageAt must stem from the same load, or the expansion
  // starts from the wrong point.
  for (int control = 0; control < kB4ControlCount; ++control) {
    const Real slope = row[control];
    if (slope == 0 || control == kB4Vq) continue;
    current += slope * (b4.stamps.Voltage(solution, control, type) - b4.voltageAt[control]);
  }
  return current;
}

// The current into a terminal as the last load stamped it, carried to the present solution.
Real TerminalCurrent(const Bsim4Instance& b4, const SimCircuit& circuit, int terminal) {
  // Currents and slopes are kept in the n-channel sense and for one device, so the sign and the
  // multiplicity are applied last. With type -1 and m = 2, a stored 1 mA becomes -2 mA.
  const int type = ModelOf<Bsim4Model>(b4).type;
  return type * b4.m *
         PredictedCurrent(b4, b4.terminalCurrent[terminal], b4.terminalRow[terminal], circuit.solution, type);
}

// A terminal may gather several slots, whose currents add up. The multiplicity is already in what
// Bsim4TerminalCurrents returns and must not be applied again here.
Complex AcTerminalCurrent(const Bsim4Instance& b4, const SimCircuit& circuit, int terminal) {
  if (!b4.smallSignal) return 0;
  Complex current = 0;
  for (const int slot : Bsim4TerminalSlots(b4, terminal)) current += Bsim4TerminalCurrents(circuit, b4, slot);
  return current;
}

// The terminal is a template argument so that each probe is a plain function whose address fits
// the probe table. The indices run drain 0, gate 1, source 2, body 3, whereas TerminalVoltage
// counts the same terminals from 1.
template <int kTerminal>
Real ProbeCurrent(const Bsim4Instance& b4, const SimCircuit& circuit) {
  return TerminalCurrent(b4, circuit, kTerminal);
}
template <int kTerminal>
Complex ProbeAcCurrent(const Bsim4Instance& b4, const SimCircuit& circuit) {
  return AcTerminalCurrent(b4, circuit, kTerminal);
}

// These values index type.probes and must follow its order: Id, Ig, Ib, Is. Terminals put the
// source before the body, hence the crossed pairs below: terminal 2 goes to row 3 and terminal 3
// to row 2.
enum ProbeRow { kIdRow, kIgRow, kIbRow, kIsRow };
constexpr TerminalCurrentTerm kBsim4TerminalCurrents[] = {{0, kIdRow, 1}, {1, kIgRow, 1}, {2, kIsRow, 1}, {3, kIbRow, 1}};

// Which charges limit the time step depends on the instance's networks: three for a plain device,
// six with a body network and rgate 3. The source charge isn't examined.
void Bsim4TruncError(Bsim4Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const Bsim4Model&, const Bsim4Instance& b4) {
    const Bsim4State& state = circuit.states[b4.state];
    for (const Charge* charge : {&state.qb, &state.qg, &state.qd}) TruncationTimestep(*charge, circuit, worker);
    if (b4.rbody != 0) {
      TruncationTimestep(state.qbs, circuit, worker);
      TruncationTimestep(state.qbd, circuit, worker);
    }
    if (b4.rgate == 3) TruncationTimestep(state.qgmid, circuit, worker);
  });
}

// An instance's passes read and write its own record of states alone.
void Bsim4StatesOf(Bsim4Models& models, size_t first, size_t end, StateRuns& runs) {
  // A stand-alone record carrying nothing but the range, so that this walk visits instances
  // through the same iteration as the threaded passes.
  WorkerThreadRecord share{.first = first, .end = end};
  ForEachInstance(models, share, [&](const Bsim4Model&, const Bsim4Instance& b4) { runs.Add(b4.state); });
}

// Whether the conduction currents of the last load still hold, to first order, at the solution that followed it.
void Bsim4ConvergenceTest(Bsim4Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const RunOptions& options = circuit.options;
  ForEachInstance(models, worker, [&](const Bsim4Model& model, const Bsim4Instance& b4) {
    // After the first failure this thread examines nothing more.
    if (worker.findings.unconverged != nullptr || (b4.off && circuit.InMode(kModeInitFix))) return;
    for (int check = 0; check < kB4CheckCount; ++check) {
      const Real present = b4.checkCurrent[check];
      // The new solution is read from circuit.rhs here, while the probes read circuit.solution.
      // Type and m are left out on both sides, so the tolerance applies to one device however many
      // are in parallel.
      const Real predicted = PredictedCurrent(b4, present, b4.checkRow[check], circuit.rhs, model.type);
      // With reltol 1e-3 and abstol 1e-12, a current predicted to go from 1 mA to 1.0005 mA
      // differs by 0.5 µA against a tolerance of about 1 µA and passes.
      const Real tolerance = options.reltol * MaxMagnitude(predicted, present) + options.abstol;
      const Real difference = std::abs(predicted - present);
      // The body's current fails only beyond its tolerance, the others at it already.
      if (check == kB4CheckBody ? difference > tolerance : difference >= tolerance) {
        worker.ReportNonConvergence();
        // Leaves this instance alone; the walk goes on, and the test at the head of the lambda
        // skips the instances that follow.
        return;
      }
    }
  });
}

// Fills in what is not yet set from the terminal voltages and leaves the rest untouched. The pairs
// are drain, gate and body, each against the source.
void Bsim4SetInitialConditions(Bsim4Models& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const Bsim4Model&, Bsim4Instance& b4) {
    if (!b4.icVDS) b4.icVDS = TerminalVoltage<1, 3>(b4, circuit);
    if (!b4.icVGS) b4.icVGS = TerminalVoltage<2, 3>(b4, circuit);
    if (!b4.icVBS) b4.icVBS = TerminalVoltage<4, 3>(b4, circuit);
  });
}

// Id already carries polarity and multiplicity. Threshold and saturation voltage are turned back
// by the type, so a stored 0.4 V prints as -0.4 V for type -1. Conductances and capacitances scale
// with m; voltages don't.
void Bsim4PrintOperatingPoint(Bsim4Models& models, const SimCircuit& circuit, OpTable& table) {
  ForEachInstance(models, [&](const Bsim4Model& model, const Bsim4Instance& b4) {
    const Real m = b4.m;
    table.AddColumn("BSIM4 MOSFETS", b4.name, model.name,
                    {{"Id:   ", ProbeCurrent<0>(b4, circuit)},
                     {"Vgs:  ", TerminalVoltage<2, 3>(b4, circuit)},
                     {"Vds:  ", TerminalVoltage<1, 3>(b4, circuit)},
                     {"Vbs:  ", TerminalVoltage<4, 3>(b4, circuit)},
                     {"Vth:  ", model.type * b4.von},
                     {"Vdsat:", model.type * b4.vdsat},
                     {"Gm:   ", m * b4.gm},
                     {"Gds:  ", m * b4.gds},
                     {"Gmb   ", m * b4.gmbs},
                     {"Cbd:  ", m * b4.capbd},
                     {"Cbs:  ", m * b4.capbs}});
  });
}

void Bsim4NoiseAll(Bsim4Models& models, const SimCircuit& circuit, NoiseRecord& noise) {
  const Real kelvin = circuit.temperature;
  ForEachInstance(models, [&](const Bsim4Model& model, const Bsim4Instance& b4) {
    const Bsim4SizeParamSet& s = *b4.sizeSet;
    const auto& node = b4.node;
    const auto thermal = [&](int a, int b, Real g) {
      return noise.ThermalNoiseDensity(node[a], node[b], g, kelvin);
    };
    const auto shot = [&](int a, int b, Real i) { return noise.ShotNoiseDensity(node[a], node[b], i); };
    // With rdsmod 0 the series conductances are the fixed ones, and the bias-independent
    // resistance enters the channel noise below instead.
    Real gs = model.rdsmod == 0 ? b4.sourceConductance : b4.gstot;
    Real gd = model.rdsmod == 0 ? b4.drainConductance : b4.gdtot;
    const Real vds = circuit.states[b4.state].vds;
    Real channel = 0;
    if (model.tnoimod == 0) {
      // The bias-independent source-drain resistance, (rdswmin + rdsw) / (1e6·Weffcj)^wr at the temperature.
      const Real r = model.rdsmod == 0 ? s.rds0 + s.rdswmin : 0;
      const Real t0 = b4.ueff * std::abs(b4.qinv);
      channel = model.ntnoi * t0 / (t0 * r + s.leff * s.leff);
    } else {
      const Real t = Square(b4.vgsteff / b4.esatL);
      const Real beta = model.rnoia * (1 + t * model.tnoia * s.leff);
      const Real theta = model.rnoib * (1 + t * model.tnoib * s.leff);
      // Without a positive ratio of current to voltage the formulas would divide by zero, so the
      // series conductances then stay as they are and the channel contributes nothing.
      const Real ratio = b4.idovvds;
      if (ratio > 0) {
        if (vds >= 0) {
          // Adds a resistance theta² / ratio in series at the end acting as source, which is the
          // drain terminal when vds is negative. For gs = 0.1 S, theta = 0.5 and ratio = 0.05 S,
          // 10 Ω grows by 5 Ω and gs becomes 0.067 S.
          gs = gs / (1 + theta * theta * gs / ratio);
        } else {
          gd = gd / (1 + theta * theta * gd / ratio);
        }
        const Real gsum = b4.gm + b4.gmbs;
        // The part already assigned to the source resistance is subtracted so that it isn't
        // counted twice. With gsum 10 mS, gds 1 mS, ratio 5 mS, beta 0.6 and theta 0.4: (49 -
        // 19.36) / 5 = 5.93 mS.
        channel = (Square(beta * gsum + b4.gds) - Square(theta) * Square(gsum + b4.gds)) / ratio;
      }
    }
    Real rg = 0;
    if (b4.rgate == 1) {
      rg = thermal(kB4gP, kB4g, b4.grgeltd);
    } else if (b4.rgate == 2) {
      // The electrode resistance lies in series with gcrg, which reduces its noise by the square
      // of the divider: equal conductances leave a quarter. The guard avoids dividing by a zero
      // gcrg.
      rg = b4.gcrg > 0 ? thermal(kB4gP, kB4g, b4.grgeltd / Square(1 + b4.grgeltd / b4.gcrg)) : 0;
    } else if (b4.rgate == 3) {
      rg = thermal(kB4gM, kB4g, b4.grgeltd);
    }
    Real rbps = 0, rbpd = 0, rbpb = 0, rbsb = 0, rbdb = 0;
    // With rbody 2 the resistors present depend on the given parameters: rbps0 and rbpd0 alone
    // yield three sources, and lacking either one leaves just rbpb. Absent resistors stay zero but
    // are still listed.
    const bool allFive = b4.rbody == 1 ||
                         (b4.rbody == 2 && model.Given(B4::rbps0) && model.Given(B4::rbpd0) &&
                          (model.Given(B4::rbsbx0) || model.Given(B4::rbsby0)) &&
                          (model.Given(B4::rbdbx0) || model.Given(B4::rbdby0)));
    if (b4.rbody != 0) {
      rbpb = thermal(kB4bP, kB4b, b4.grbpb);
      if (b4.rbody == 1 || (model.Given(B4::rbps0) && model.Given(B4::rbpd0))) {
        rbps = thermal(kB4bP, kB4sB, b4.grbps);
        rbpd = thermal(kB4bP, kB4dB, b4.grbpd);
      }
      if (allFive) {
        rbsb = thermal(kB4b, kB4sB, b4.grbsb);
        rbdb = thermal(kB4b, kB4dB, b4.grbdb);
      }
    }
    Real flicker = 0;
    // The flicker densities below are bare current densities, so the gain to the output is
    // multiplied in when the source is added.
    const Real gain = noise.NoiseGainSquared(node[kB4dP], node[kB4sP]);
    if (model.fnoimod == 0) {
      flicker = model.kf * std::exp(model.af * std::log(Max(std::abs(b4.cd), 1e-300))) /
                (std::pow(noise.frequency, model.ef) * s.leff * s.leff * model.coxe);
    } else {
      const Real ssi = Bsim4FlickerNoiseDensity(std::abs(vds), model, b4, noise.frequency, kelvin);
      const Real swi = model.noia * kBoltzmannSi * kelvin /
                       (s.weff * b4.Nf() * s.leff * std::pow(noise.frequency, model.ef) * 1e10 * Square(b4.nstar)) *
                       b4.cd * b4.cd;
      // The two regimes combine like parallel resistors, so the smaller dominates: 3 and 6 give 2.
      // The test avoids 0 / 0 when no current flows.
      flicker = ssi + swi > 0 ? ssi * swi / (ssi + swi) : 0;
    }
    const bool normal = b4.mode >= 0;
    // Igcs and Igcd belong to the channel's own frame and trade places when mode is negative; Igs
    // and Igd stay with their terminals.
    const Real igs = shot(kB4gP, kB4sP, b4.Igs + (normal ? b4.Igcs : b4.Igcd));
    const Real igd = shot(kB4gP, kB4dP, b4.Igd + (normal ? b4.Igcd : b4.Igcs));
    const Real igb = shot(kB4gP, kB4bP, b4.Igb);
    // Each of the m devices in parallel is a source of its own.
    const Real m = b4.m;
    noise.AddSources(b4, {{".rd", m * thermal(kB4dP, kB4d, gd)},
                          {".rs", m * thermal(kB4sP, kB4s, gs)},
                          {".rg", m * rg},
                          {".rbps", m * rbps},
                          {".rbpd", m * rbpd},
                          {".rbpb", m * rbpb},
                          {".rbsb", m * rbsb},
                          {".rbdb", m * rbdb},
                          {".id", m * thermal(kB4dP, kB4sP, channel)},
                          {".1overf", m * gain * flicker},
                          {".igs", m * igs},
                          {".igd", m * igd},
                          {".igb", m * igb}});
  });
}

}  // namespace

// Expects the magnitude of vds, since vdseff was computed in a frame whose drain is at the higher
// potential.
Real Bsim4FlickerNoiseDensity(Real vds, const Bsim4Model& m, const Bsim4Instance& b4, Real frequency,
                              Real temperature) {
  constexpr Real kQ = 1.602176462e-19;
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const Real cd = std::abs(b4.cd);
  const Real leff = s.leff - 2 * m.lintnoi, leffsq = leff * leff;
  const Real esat = 2 * b4.vsattemp / b4.ueff;
  Real delClm = 0;
  if (m.em > 0) {
    const Real t0 = ((vds - b4.vdseff) / s.litl + m.em) / esat;
    // The logarithm is negative for t0 below 1, and the outer bound then makes the length zero;
    // the inner one keeps the argument positive.
    delClm = Max(s.litl * std::log(Max(t0, 1e-300)), 0);
  }
  const Real effFreq = std::pow(frequency, m.ef);
  const Real t1 = 3.544087093444663e-61 * cd * temperature * b4.ueff;
  const Real t2 = 1e10 * effFreq * b4.abulk * m.coxe * leffsq;
  const Real n0 = m.coxe * b4.vgsteff / kQ;
  // Carrier density at the drain end, against n0 at the source end. At vdseff = 0 they coincide
  // and t3, t4 and t5 vanish. The 2·vtm keeps the divisor above zero when vgsteff is zero.
  const Real nl = m.coxe * b4.vgsteff * (1 - b4.abulk / (b4.vgsteff + 2 * m.vtm) * b4.vdseff) / kQ;
  const Real nstar = b4.nstar;
  const Real t3 = m.noia * std::log(Max((n0 + nstar) / (nl + nstar), 1e-300));
  const Real t4 = m.noib * (n0 - nl);
  const Real t5 = m.noic * 0.5 * (n0 * n0 - nl * nl);
  const Real t6 = kBoltzmannSi * temperature * cd * cd;
  const Real t7 = 1e10 * effFreq * leffsq * s.weff * b4.Nf();
  const Real t8 = m.noia + m.noib * nl + m.noic * nl * nl;
  const Real t9 = (nl + nstar) * (nl + nstar);
  // The first term integrates over the channel, the second adds the shortened stretch at the
  // drain, taken at density nl; it drops out when delClm is zero.
  return t1 / t2 * (t3 + t4 + t5) + t6 / t7 * delClm * t8 / t9;
}

Complex Bsim4TerminalCurrents(const SimCircuit& circuit, const Bsim4Instance& b4, int slot) {
  if (!b4.smallSignal) return 0;
  // The admittances of the n-channel sense are those of the device: the polarity turns both current and voltage.
  const auto voltages = b4.stamps.AcVoltages(circuit.acSolution, 1);
  Complex current = 0;
  for (int control = 0; control < kB4ControlCount; ++control) {
    current += Admittance(b4, slot, control, circuit.omega) * voltages[control];
  }
  return b4.m * current;
}

// The probe templates have internal linkage, so these named functions are how other code reaches
// them.
Real Bsim4CurrentId(const Bsim4Instance& b4, const SimCircuit& circuit) { return ProbeCurrent<0>(b4, circuit); }
Real Bsim4CurrentIg(const Bsim4Instance& b4, const SimCircuit& circuit) { return ProbeCurrent<1>(b4, circuit); }
Real Bsim4CurrentIs(const Bsim4Instance& b4, const SimCircuit& circuit) { return ProbeCurrent<2>(b4, circuit); }
Real Bsim4CurrentIb(const Bsim4Instance& b4, const SimCircuit& circuit) { return ProbeCurrent<3>(b4, circuit); }

void Bsim4AcLoad(Bsim4Models& models, SimCircuit& circuit) { Bsim4AcLoadAll(models, circuit); }
void Bsim4Noise(Bsim4Models& models, const SimCircuit& circuit, NoiseRecord& noise) {
  Bsim4NoiseAll(models, circuit, noise);
}

DeviceType Bsim4Type() {
  DeviceType type{.kind = DeviceKind::kBsim4, .makeList = Bsim4Models::Make, .isNonlinear = AlwaysNonlinear};
  type.instanceParams = Bsim4InstanceParams();
  type.modelParams = Bsim4ModelParams();
  type.ownDefaultChannel = kCompactDefaultChannel;
  type.setup = Bsim4Setup;
  type.temperature = Bsim4Temperature;
  type.load = Bsim4Load;
  type.rhsBesideDiagonals = true;  // Through the compact frame's stamps, each row beside its diagonal.
  type.convergenceTest = Bsim4ConvergenceTest;
  type.truncError = Bsim4TruncError;
  type.statesOf = Bsim4StatesOf;
  type.setInitialConditions = Bsim4SetInitialConditions;
  type.clearOffFlags = ClearOffFlags<Bsim4Models>;
  type.printOperatingPoint = Bsim4PrintOperatingPoint;
  type.acLoad = Bsim4AcLoad;
  type.noise = Bsim4Noise;
  type.probes = {{"Id", &ProbeCurrent<0>, &ProbeAcCurrent<0>, "Vds", &TerminalVoltage<1, 3>},
                 {"Ig", &ProbeCurrent<1>, &ProbeAcCurrent<1>, "Vgs", &TerminalVoltage<2, 3>},
                 {"Ib", &ProbeCurrent<3>, &ProbeAcCurrent<3>, "Vbs", &TerminalVoltage<4, 3>},
                 {"Is", &ProbeCurrent<2>, &ProbeAcCurrent<2>, {}, {}}};
  type.terminalCurrents = kBsim4TerminalCurrents;
  type.isTransistor = true;
  // Taking the source as reference, Id·Vds + Ig·Vgs + Ib·Vbs covers the whole power; the source
  // row has no voltage to multiply by. The probes must be filled in before this loop reads them.
  for (const ProbeRow row : {kIdRow, kIgRow, kIbRow}) {
    type.dissipation.push_back({type.probes[row].current, type.probes[row].voltage});
  }
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
