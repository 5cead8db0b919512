// The load of a BSIM4 instance: its voltages, the device equations and the Newton companion model that they give,
// gathered over the instance's twelve node slots as rows over its voltages and stamped through the compact frame. The
// small-signal model and the probes read the same gathered rows, so they agree with what was stamped; the convergence
// test reads the rows of the conduction currents that it judges, kept by the same load.
#include "engine/core/limiters.h"
#include "engine/core/stamps.h"
#include "engine/models/bsim4/bsim4_eval.h"
#include "engine/models/compact/compact_mos.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// A row of the gather: a current or charge at one slot, as a function of the instance's voltages.
using Bsim4Row = Dual<kB4ControlCount>;

// What one load gathers, in the n-channel sense.
struct Gathered {
  std::array<Bsim4Row, kB4NodeCount> current{};  // Into the device at each slot.
  std::array<Bsim4Row, kB4NodeCount> charge{};
};
using Rows = std::array<Bsim4Row, kB4NodeCount>;

// The slots that hold charges: those of the intrinsic device, the mid-gate of the overlaps and the junctions' ends.
constexpr Bsim4Node kChargedSlots[] = {kB4dP, kB4gP, kB4gM, kB4sP, kB4bP, kB4dB, kB4sB};

// A quantity of the device equations at a slot: its slopes are those by the first three voltages.
void AddRow(Rows& rows, Bsim4Node row, const B4Dual& quantity, Real sign) {
  Bsim4Row& sum = rows[row];
  sum.value += sign * quantity.value;
  for (int i = 0; i < 3; ++i) sum.slope[i] += sign * quantity.slope[i];
}

// A flow from a to b, linear in V(a) - V(b) with this slope.
void AddBetween(Rows& rows, Bsim4Node a, Bsim4Node b, Real value, Real slope) {
  rows[a].value += value;
  rows[b].value -= value;
  if (const int byA = kBsim4ControlOf[a]; byA >= 0) {
    rows[a].slope[byA] += slope;
    rows[b].slope[byA] -= slope;
  }
  if (const int byB = kBsim4ControlOf[b]; byB >= 0) {
    rows[a].slope[byB] -= slope;
    rows[b].slope[byB] += slope;
  }
}

// A current from node a to node b through the device.
void AddCurrent(Gathered& g, Bsim4Node a, Bsim4Node b, const B4Dual& current) {
  AddRow(g.current, a, current, 1);
  AddRow(g.current, b, current, -1);
}

// A current from a to b that depends on the voltage of a against b alone.
void AddCurrent(Gathered& g, Bsim4Node a, Bsim4Node b, const Dual<1>& current) {
  AddBetween(g.current, a, b, current.value, current.slope[0]);
}

void AddConductance(Gathered& g, Bsim4Node a, Bsim4Node b, Real conductance, Real voltage) {
  AddCurrent(g, a, b, Dual<1>::Variable(0, voltage) * conductance);
}

// A current from a to b of conductance(v)·V(a, b), where the conductance depends on the intrinsic voltages.
void AddBiasedConductance(Gathered& g, Bsim4Node a, Bsim4Node b, const B4Dual& conductance, Real voltage) {
  AddCurrent(g, a, b, conductance * voltage);
  AddBetween(g.current, a, b, 0, conductance.value);
}

// A charge on node a, its counter-charge on b.
void AddCharge(Gathered& g, Bsim4Node a, Bsim4Node b, const B4Dual& charge) {
  AddRow(g.charge, a, charge, 1);
  AddRow(g.charge, b, charge, -1);
}
void AddCharge(Gathered& g, Bsim4Node a, Bsim4Node b, const Dual<1>& charge) {
  AddBetween(g.charge, a, b, charge.value, charge.slope[0]);
}

Bsim4Block SlopesOf(const Rows& rows) {
  Bsim4Block block;
  for (int row = 0; row < kB4NodeCount; ++row) block[row] = rows[row].slope;
  return block;
}

struct Voltages {
  Real vds, vgs, vbs, vges, vgms, vdbs, vsbs, vses, vdes, qdef;
};

Voltages FromSolution(const Bsim4Instance& b4, const std::vector<Real>& solution, int type) {
  const auto v = [&](Bsim4Node a) { return type * (solution[b4.node[a]] - solution[b4.node[kB4sP]]); };
  return {v(kB4dP), v(kB4gP), v(kB4bP), v(kB4g), v(kB4gM), v(kB4dB), v(kB4sB), v(kB4s), v(kB4d),
          type * solution[b4.node[kB4q]]};
}

Voltages FromState(const Bsim4State& state) {
  return {state.vds, state.vgs, state.vbs, state.vges, state.vgms, state.vdbs, state.vsbs, state.vses, state.vdes,
          state.qdef};
}

// The start of an operating point: the initial conditions, or the guess where they ask for it.
Voltages StartVoltages(const Bsim4Instance& b4, const SimCircuit& circuit, int type) {
  const MosVoltages initial = {type * b4.icVGS.value_or(0), type * b4.icVDS.value_or(0), type * b4.icVBS.value_or(0)};
  if (StartsFromGuess(circuit, initial)) {
    const Real vgs = type * b4.vth0 + 0.1;
    return {.vds = 0.1, .vgs = vgs, .vbs = 0, .vges = vgs, .vgms = vgs, .vses = -0.01, .vdes = 0.11};
  }
  Voltages v{};
  v.vds = initial.vds;
  v.vgs = v.vges = v.vgms = initial.vgs;
  v.vbs = v.vdbs = v.vsbs = initial.vbs;
  if (v.vds > 0) {
    v.vdes = v.vds + 0.01;
    v.vses = -0.01;
  } else if (v.vds < 0) {
    v.vdes = v.vds - 0.01;
    v.vses = 0.01;
  }
  return v;
}

// The voltages of this iteration, limited against the last ones when they are a Newton step.
Voltages IterationVoltages(const Bsim4Model& model, Bsim4Instance& b4, SimCircuit& circuit, bool& limited) {
  Bsim4State& state = circuit.states[b4.state];
  const int type = model.type;
  Voltages v;
  switch (BiasSourceOf(circuit, b4.off)) {
    case CompactBiasSource::kOperatingPoint: return FromState(state);
    case CompactBiasSource::kAccepted: return FromState(circuit.states.Previous(state));
    case CompactBiasSource::kStart: return StartVoltages(b4, circuit, type);
    case CompactBiasSource::kOff: return {};
    case CompactBiasSource::kPrediction:
      v = {circuit.PredictState(state.vds),  circuit.PredictState(state.vgs),  circuit.PredictState(state.vbs),
           circuit.PredictState(state.vges), circuit.PredictState(state.vgms), circuit.PredictState(state.vdbs),
           circuit.PredictState(state.vsbs), circuit.PredictState(state.vses), circuit.PredictState(state.vdes),
           circuit.PredictState(state.qdef)};
      break;
    case CompactBiasSource::kSolution: v = FromSolution(b4, circuit.solution, type); break;
  }
  // The channel and the bulk junction at its lower end, as every compact model limits them; then the inner nodes
  // of the gate, of the series resistances and of the body network.
  const Real von = b4.von;
  const MosVoltages channel =
      LimitCompactStep({v.vgs, v.vds, v.vbs}, {state.vgs, state.vds, state.vbs}, von, model.vcrit, limited);
  v.vgs = channel.vgs;
  v.vds = channel.vds;
  v.vbs = channel.vbs;
  if (state.vds >= 0) {
    if (b4.rgate == 3) {
      v.vges = LimitFetVoltage(v.vges, state.vges, von, limited);
      v.vgms = LimitFetVoltage(v.vgms, state.vgms, von, limited);
    } else if (b4.rgate == 1 || b4.rgate == 2) {
      v.vges = LimitFetVoltage(v.vges, state.vges, von, limited);
    }
    if (model.rdsmod != 0) {
      v.vdes = LimitVds(v.vdes, state.vdes, limited);
      v.vses = -LimitVds(-v.vses, -state.vses, limited);
    }
  } else {
    if (b4.rgate == 3 || b4.rgate == 1 || b4.rgate == 2) {
      const Real vged = LimitFetVoltage(v.vges - v.vds, state.vges - state.vds, von, limited);
      v.vges = vged + v.vds;
    }
    if (b4.rgate == 3) {
      const Real vgmd = LimitFetVoltage(v.vgms - v.vds, state.vgms - state.vds, von, limited);
      v.vgms = vgmd + v.vds;
    }
    if (model.rdsmod != 0) {
      v.vdes = -LimitVds(-v.vdes, -state.vdes, limited);
      v.vses = LimitVds(v.vses, state.vses, limited);
    }
  }
  if (b4.rbody != 0) {
    const Real vcrit = model.vcrit;
    if (v.vds >= 0) {
      v.vdbs = LimitJunctionVoltage(v.vdbs, state.vdbs, kLimitingVt, vcrit, limited);
      v.vsbs = LimitJunctionVoltage(v.vsbs, state.vsbs, kLimitingVt, vcrit, limited);
    } else {
      const Real vdbd = LimitJunctionVoltage(v.vdbs - v.vds, state.vdbd, kLimitingVt, vcrit, limited);
      v.vdbs = vdbd + v.vds;
      const Real vsbd = LimitJunctionVoltage(v.vsbs - v.vds, state.vsbs - state.vds, kLimitingVt, vcrit, limited);
      v.vsbs = vsbd + v.vds;
    }
  }
  return v;
}

// The bias-dependent series conductance of one side, with rdsmod 1.
B4Dual SeriesConductance(const Bsim4Instance& b4, const B4Dual& vgx, const B4Dual& vbx,
                         bool drain) {
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const B4Dual t0 = vgx - s.vfbsd;
  const B4Dual vgsEff = 0.5 * (t0 + Sqrt(t0 * t0 + 1e-4));
  // Unsure: the body term of the external resistances, written as that of the internal one.
  const B4Dual vb = Min(vbx, B4Dual(0.9 * s.phi));
  const B4Dual t2 = 1 / (1 + s.prwg * vgsEff) + s.prwb * (Sqrt(s.phi - vb) - s.sqrtPhi);
  const B4Dual t3 = t2 + Sqrt(t2 * t2 + 0.01);
  const B4Dual r = (drain ? s.rdwmin + 0.5 * s.rd0 * t3 : s.rswmin + 0.5 * s.rs0 * t3);
  const Real g = drain ? b4.drainConductance : b4.sourceConductance;
  return g / (1 + g * r);
}

// The rows of the four terminals, each the sum of the slots that stand in for it.
void KeepTerminalRows(Bsim4Instance& b4, const Rows& rows) {
  for (int terminal = 0; terminal < 4; ++terminal) {
    Real& current = b4.terminalCurrent[terminal];
    auto& row = b4.terminalRow[terminal];
    current = rows[terminal].value;
    row = rows[terminal].slope;
    const Bsim4SlotSet slots = Bsim4TerminalSlots(b4, terminal);
    for (const int slot : std::span(slots.begin() + 1, slots.end())) {
      current += rows[slot].value;
      for (int i = 0; i < kB4ControlCount; ++i) row[i] += rows[slot].slope[i];
    }
  }
}

// A junction's current as a row: by its own voltage, which is that of the body's slot against the inner source, less
// vds at the drain.
Bsim4Row JunctionRow(const Dual<1>& current, int byBody, bool drain) {
  Bsim4Row row = current.value;
  row.slope[byBody] = current.slope[0];
  if (drain) row.slope[kB4Vds] = -current.slope[0];
  return row;
}

// The currents of the convergence test, from the intrinsic device and the junctions; those of the series resistances
// are the load's own.
void KeepCheckRows(Bsim4Instance& b4, const Bsim4Intrinsic& intrinsic, const Bsim4Junction& source,
                   const Bsim4Junction& drain, std::array<Bsim4Row, kB4CheckCount>& checks) {
  const bool forward = intrinsic.mode > 0;
  const int sourceBody = b4.rbody == 0 ? kB4Vbs : kB4VsB, drainBody = b4.rbody == 0 ? kB4Vbs : kB4VdB;
  const Bsim4Row sourceJunction = JunctionRow(source.current, sourceBody, false);
  const Bsim4Row drainJunction = JunctionRow(drain.current, drainBody, true);
  const B4Dual drainSide = forward ? intrinsic.ids + intrinsic.isub : -intrinsic.ids;
  checks[kB4CheckDrain] = Widened<kB4ControlCount>(drainSide + intrinsic.igidl) - drainJunction;
  checks[kB4CheckGateSource] = Widened<kB4ControlCount>(intrinsic.igs + (forward ? intrinsic.igcs : intrinsic.igcd));
  checks[kB4CheckGateDrain] = Widened<kB4ControlCount>(intrinsic.igd + (forward ? intrinsic.igcd : intrinsic.igcs));
  checks[kB4CheckGateBulk] = Widened<kB4ControlCount>(intrinsic.igb);
  checks[kB4CheckBody] = sourceJunction + drainJunction -
                         Widened<kB4ControlCount>(intrinsic.igidl + intrinsic.igisl + intrinsic.isub);
  for (int check = 0; check < kB4CheckCount; ++check) {
    b4.checkCurrent[check] = checks[check].value;
    b4.checkRow[check] = checks[check].slope;
  }
}

// The slots whose rows the switches leave empty, as their nodes are those of other slots: the outer and the middle
// gate without the gate resistance (the middle one without its node), the body's three without the body network, and
// the charge node, which is ground, without the charge deficit.
std::uint16_t EmptyRows(const Bsim4Instance& b4) {
  std::uint16_t empty = 0;
  if (b4.rgate == 0) empty |= 1 << kB4g;
  if (b4.rgate != 3) empty |= 1 << kB4gM;
  if (b4.rbody == 0) empty |= 1 << kB4b | 1 << kB4dB | 1 << kB4sB;
  if (b4.trnqs == 0) empty |= 1 << kB4q;
  return empty;
}

}  // namespace

void Bsim4Load(Bsim4Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // In the operating point that starts a transient the charges carry no current.
  const bool withCharges = NeedsCharges(circuit);
  ForEachInstance(models, worker, [&](const Bsim4Model& model, Bsim4Instance& b4) {
    bool limited = false;
    const Voltages v = IterationVoltages(model, b4, circuit, limited);
    if (limited && (!b4.off || !circuit.InMode(kModeInitFix))) worker.ReportNonConvergence();
    Bsim4State& state = circuit.states[b4.state];

    Bsim4Intrinsic intrinsic;
    Bsim4EvaluateIntrinsic(model, b4, {v.vgs, v.vds, v.vbs}, withCharges, intrinsic, circuit.temperature);
    const int mode = intrinsic.mode;
    const Bsim4Node frameDrain = mode > 0 ? kB4dP : kB4sP, frameSource = mode > 0 ? kB4sP : kB4dP;

    Gathered g;
    // The channel and what leaks from it.
    AddCurrent(g, frameDrain, frameSource, intrinsic.ids);
    // The channel's own rows, for the small-signal non-quasi-static weighting.
    const bool keepChannel = b4.acnqs != 0 && circuit.InMode(kModeInitSmallSignal);
    if (keepChannel) {
      if (!b4.smallSignal) b4.smallSignal = std::make_unique<Bsim4SmallSignal>();
      b4.smallSignal->channelConductance = SlopesOf(g.current);
    }
    AddCurrent(g, frameDrain, kB4bP, intrinsic.isub);
    AddCurrent(g, kB4dP, kB4bP, intrinsic.igidl);
    AddCurrent(g, kB4sP, kB4bP, intrinsic.igisl);
    AddCurrent(g, kB4gP, frameSource, intrinsic.igcs);
    AddCurrent(g, kB4gP, frameDrain, intrinsic.igcd);
    AddCurrent(g, kB4gP, kB4sP, intrinsic.igs);
    AddCurrent(g, kB4gP, kB4dP, intrinsic.igd);
    AddCurrent(g, kB4gP, kB4bP, intrinsic.igb);

    // Junctions.
    const Real vbsJct = b4.rbody == 0 ? v.vbs : v.vsbs;
    const Real vbdJct = b4.rbody == 0 ? v.vbs - v.vds : v.vdbs - v.vds;
    const Bsim4Junction source = Bsim4SourceJunction(model, b4, vbsJct, circuit.gmin, withCharges);
    const Bsim4Junction drain = Bsim4DrainJunction(model, b4, vbdJct, circuit.gmin, withCharges);
    const Bsim4Node sourceBody = b4.rbody == 0 ? kB4bP : kB4sB, drainBody = b4.rbody == 0 ? kB4bP : kB4dB;
    AddCurrent(g, sourceBody, kB4sP, source.current);
    AddCurrent(g, drainBody, kB4dP, drain.current);

    // Series resistances.
    std::array<Bsim4Row, kB4CheckCount> checks{};
    const Real vses = v.vses, vdes = v.vdes;
    if (model.rdsmod == 0) {
      if (b4.sourceConductance > 0) AddConductance(g, kB4s, kB4sP, b4.sourceConductance, vses);
      if (b4.drainConductance > 0) AddConductance(g, kB4d, kB4dP, b4.drainConductance, vdes - v.vds);
    } else {
      const B4Dual vgsP = B4Dual::Variable(kB4ByVgs, v.vgs), vdsP = B4Dual::Variable(kB4ByVds, v.vds);
      const B4Dual vbsP = B4Dual::Variable(kB4ByVbs, v.vbs);
      const B4Dual gs = SeriesConductance(b4, vgsP, vbsP, false);
      const B4Dual gd = SeriesConductance(b4, vgsP - vdsP, vbsP - vdsP, true);
      AddBiasedConductance(g, kB4s, kB4sP, gs, vses);
      AddBiasedConductance(g, kB4d, kB4dP, gd, vdes - v.vds);
      checks[kB4CheckSourceSeries] = Widened<kB4ControlCount>(gs * vses);
      checks[kB4CheckSourceSeries].slope[kB4Vs] += gs.value;
      checks[kB4CheckDrainSeries] = Widened<kB4ControlCount>(gd * (vdes - v.vds));
      checks[kB4CheckDrainSeries].slope[kB4Vd] += gd.value;
      checks[kB4CheckDrainSeries].slope[kB4Vds] -= gd.value;
      b4.gstot = gs.value;
      b4.gdtot = gd.value;
    }

    // Gate resistance.
    if (b4.rgate == 1) {
      AddConductance(g, kB4g, kB4gP, b4.grgeltd, v.vges - v.vgs);
    } else if (b4.rgate == 2) {
      AddBiasedConductance(g, kB4g, kB4gP, intrinsic.gcrg, v.vges - v.vgs);
    } else if (b4.rgate == 3) {
      AddConductance(g, kB4g, kB4gM, b4.grgeltd, v.vges - v.vgms);
      AddBiasedConductance(g, kB4gM, kB4gP, intrinsic.gcrg, v.vgms - v.vgs);
    }
    b4.gcrg = intrinsic.gcrg.value;

    // Body resistances.
    if (b4.rbody != 0) {
      AddConductance(g, kB4bP, kB4dB, b4.grbpd, v.vbs - v.vdbs);
      AddConductance(g, kB4bP, kB4sB, b4.grbps, v.vbs - v.vsbs);
    }

    // Charges.
    Bsim4State& st = state;
    const bool nqs = b4.trnqs != 0 && !circuit.InMode(kModeInitSmallSignal);
    if (withCharges) {
      const Bsim4Node overlapGate = b4.rgate == 3 ? kB4gM : kB4gP;
      const Real vgx = b4.rgate == 3 ? v.vgms : v.vgs;
      const Dual<1> qgdo = Bsim4OverlapCharge(model, b4, vgx - v.vds, true);
      const Dual<1> qgso = Bsim4OverlapCharge(model, b4, vgx, false);
      AddCharge(g, kB4gP, kB4sP, intrinsic.qgate);
      // With the transient charge-deficit model the channel's charge reaches drain and source through the deficit
      // node below; its QS share of the drain is kept for the small-signal model only.
      if (!nqs) AddCharge(g, kB4dP, kB4sP, intrinsic.qdrain);
      AddCharge(g, kB4bP, kB4sP, intrinsic.qbulk);
      if (keepChannel) b4.smallSignal->channelCapacitance = SlopesOf(g.charge);
      AddCharge(g, overlapGate, kB4dP, qgdo);
      AddCharge(g, overlapGate, kB4sP, qgso);
      const Real cgbo = b4.sizeSet->cgbo;
      AddCharge(g, overlapGate, kB4bP, Dual<1>::Variable(0, vgx - v.vbs) * cgbo);
      AddCharge(g, sourceBody, kB4sP, source.charge);
      AddCharge(g, drainBody, kB4dP, drain.charge);
      b4.capbs = source.charge.slope[0];
      b4.capbd = drain.charge.slope[0];
    }

    // Into the states, and the small-signal model for the analyses that follow.
    st.vds = v.vds;
    st.vgs = v.vgs;
    st.vbs = v.vbs;
    st.vbd = v.vbs - v.vds;
    st.vges = v.vges;
    st.vgms = v.vgms;
    st.vdbs = v.vdbs;
    st.vdbd = v.vdbs - v.vds;
    st.vsbs = v.vsbs;
    st.vses = v.vses;
    st.vdes = v.vdes;
    st.qdef = v.qdef;

    // Results of one device, for the other operations.
    b4.mode = mode;
    b4.von = intrinsic.von;
    b4.vdsat = intrinsic.vdsat;
    b4.vgsteff = intrinsic.vgsteff;
    b4.vdseff = intrinsic.vdseff;
    b4.esatL = intrinsic.esatL;
    b4.ueff = intrinsic.ueff;
    b4.abulk = intrinsic.abulk;
    b4.nstar = intrinsic.nstar;
    b4.qinv = intrinsic.qinv;
    b4.idovvds = intrinsic.idovvds;
    const auto& slope = intrinsic.ids.slope;
    b4.cd = intrinsic.ids.value;
    b4.gm = slope[kB4ByVgs];
    b4.gmbs = slope[kB4ByVbs];
    b4.gds = mode > 0 ? slope[kB4ByVds] : -(slope[0] + slope[1] + slope[2]);
    b4.Igcs = intrinsic.igcs.value;
    b4.Igcd = intrinsic.igcd.value;
    b4.Igs = intrinsic.igs.value;
    b4.Igd = intrinsic.igd.value;
    b4.Igb = intrinsic.igb.value;

    // The voltages at this load, in the n-channel sense.
    std::array<Real, kB4ControlCount> at{};
    at[kB4Vds] = v.vds;
    at[kB4Vgs] = v.vgs;
    at[kB4Vbs] = v.vbs;
    at[kB4Vg] = v.vges;
    at[kB4VgM] = v.vgms;
    at[kB4VdB] = v.vdbs;
    at[kB4VsB] = v.vsbs;
    at[kB4Vs] = v.vses;
    at[kB4Vd] = v.vdes;
    at[kB4Vq] = v.qdef;
    // The bulk terminal is not among the limited voltages; it enters through the body resistances only.
    const Real reference = circuit.solution[b4.node[kB4sP]];
    at[kB4Vb] = model.type * (circuit.solution[b4.node[kB4b]] - reference);
    if (b4.node[kB4b] == b4.node[kB4bP]) at[kB4Vb] = v.vbs;
    if (b4.rbody != 0) {
      AddConductance(g, kB4bP, kB4b, b4.grbpb, v.vbs - at[kB4Vb]);
      AddConductance(g, kB4b, kB4dB, b4.grbdb, at[kB4Vb] - v.vdbs);
      AddConductance(g, kB4b, kB4sB, b4.grbsb, at[kB4Vb] - v.vsbs);
    }
    b4.voltageAt = at;

    Rows& rows = g.current;
    if (circuit.InMode(kModeInitSmallSignal)) {
      // The charges are kept; the analyses that follow read the small-signal model.
      st.qg.charge = g.charge[kB4gP].value;
      st.qd.charge = g.charge[kB4dP].value;
      st.qb.charge = g.charge[kB4bP].value;
      if (!b4.smallSignal) b4.smallSignal = std::make_unique<Bsim4SmallSignal>();
      b4.smallSignal->conductance = SlopesOf(g.current);
      b4.smallSignal->capacitance = SlopesOf(g.charge);
      KeepTerminalRows(b4, rows);
      return;
    }

    if (b4.trnqs != 0) {
      // The charge deficit: dQdef/dt = dQcheq/dt - Qdef·gtau, with Qdef = 1e-9·V(q).
      constexpr Real kScale = 1e-9;
      const Real qdef = kScale * v.qdef;
      const B4Dual gtau = Max(intrinsic.gtau, B4Dual(1e3));
      AddRow(rows, kB4q, gtau * qdef, 1);
      rows[kB4q].slope[kB4Vq] += kScale * gtau.value;
      if (withCharges) {
        const Real ag0 = circuit.integrator.ag0;
        st.qcheq.charge = intrinsic.qcheq.value;
        const Real flowCh = circuit.IntegrateCharge(st.qcheq, intrinsic.qcheq.value);
        const Real flowDef = circuit.IntegrateCharge(st.qcdump, qdef);
        B4Dual chargingCh = intrinsic.qcheq * ag0;
        chargingCh.value = flowCh;
        AddRow(rows, kB4q, chargingCh, -1);
        rows[kB4q].value += flowDef;
        rows[kB4q].slope[kB4Vq] += kScale * ag0;
        // The gate holds the deficit; the source gives up the QS channel charging that it took from the gate and
        // the bulk, and drain and source share the deficit's relaxation.
        rows[kB4gP].value += flowDef;
        rows[kB4gP].slope[kB4Vq] += kScale * ag0;
        AddRow(rows, kB4sP, chargingCh, -1);
        const Real drainShare = intrinsic.drainShare;
        for (const auto& [node, share] : {std::pair{kB4dP, drainShare}, std::pair{kB4sP, 1 - drainShare}}) {
          AddRow(rows, node, gtau * (share * qdef), 1);
          rows[node].slope[kB4Vq] += share * kScale * gtau.value;
        }
      }
    }
    if (withCharges) {
      // Each charge is integrated at its node; the inner source takes the balance.
      const Real ag0 = circuit.integrator.ag0;
      const struct {
        Bsim4Node node;
        Charge* state;
      } integrated[] = {{kB4bP, &st.qb}, {kB4gP, &st.qg},   {kB4dP, &st.qd},
                        {kB4gM, &st.qgmid}, {kB4sB, &st.qbs}, {kB4dB, &st.qbd}};
      Real balance = 0;
      for (const auto& [node, slot] : integrated) {
        if ((node == kB4gM && b4.rgate != 3) || ((node == kB4sB || node == kB4dB) && b4.rbody == 0)) continue;
        const Real flow = circuit.IntegrateCharge(*slot, g.charge[node].value);
        rows[node].value += flow;
        balance += flow;
      }
      rows[kB4sP].value -= balance;
      st.qs = g.charge[kB4sP].value;
      for (const Bsim4Node row : kChargedSlots) {
        for (int i = 0; i < kB4ControlCount; ++i) rows[row].slope[i] += ag0 * g.charge[row].slope[i];
      }
    }
    KeepTerminalRows(b4, rows);
    KeepCheckRows(b4, intrinsic, source, drain, checks);
    const std::uint16_t empty = EmptyRows(b4);
    for (int slot = 0; slot < kB4NodeCount; ++slot) {
      if (!(empty >> slot & 1)) b4.stamps.Add(worker, slot, rows[slot], at, b4.m, model.type);
    }
  });
}

}  // namespace orvane::ORVANE_PRECISION
