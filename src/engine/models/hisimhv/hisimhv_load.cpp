// The HiSIM_HV load: bias sources and limiting, the printouts, and the currents and charges onto the stamps;
// the noise sources.
#include <cmath>

#include "engine/core/truncation.h"
#include "engine/models/hisimhv/hisimhv_eval.h"
#include "engine/models/hisimhv/hisimhv_periphery.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

// The braces follow the order of the control indices (kHvVgs, kHvVds, kHvVbs and so on), because
// callers index the result with them. The start values written out in Load rely on the same order,
// so a new control has to be placed alike in each. The values are those of the forward device,
// already multiplied by the model's type.
std::array<Real, kHvControlCount> StateVoltages(const HisimHvState& s) {
  return {s.vgs, s.vds, s.vbs, s.vdbd, s.vsbs, s.deltemp, s.vdse, s.vgse, s.vbse, s.vsse, s.vsubs};
}

namespace {

// One dual number per node: its value and its slopes against each control. A positive current
// leaves the node into the device. The charges serve the small-signal pass, which reads their
// slopes as capacitances.
struct Rows {
  std::array<Q, kHvNodeCount> current{};
  std::array<Q, kHvNodeCount> charge{};
};

// The conduction currents of one device into its rows: the channel, the impact ionisation, the leakages, the junctions from
// the body nodes into the drain and source terminals, and the bias-dependent series resistances.
void AddConduction(const I& mos, const Evaluation& e, const std::array<Real, kHvControlCount>& at, Rows& rows) {
  // Each current is added to one row and taken from another, so the rows sum to zero and the
  // device neither creates nor loses current. A new term must come in such a pair.
  rows.current[kHvDp] += e.ids;  // From drain prime to source prime.
  rows.current[kHvSp] -= e.ids;
  // The impact ionisation leaves the body through whichever end supplies it; the evaluation names
  // that end, as it can change when the device runs reversed.
  rows.current[e.isubAtDrain ? kHvDp : kHvSp] += e.isub;
  rows.current[kHvBp] -= e.isub;
  AddLeakageCurrents(rows.current, e);
  // The junctions end on the outer terminals, not on the inner drain and source, so their currents
  // do not pass through the series resistances below.
  rows.current[kHvDb] += e.ibd;
  rows.current[kHvD] -= e.ibd;
  rows.current[kHvSb] += e.ibs;
  rows.current[kHvS] -= e.ibs;
  if (mos.seriesVaries) {
    const Q vsse = Q::Variable(kHvVsse, at[kHvVsse]);
    if (mos.drainResistance.IsPresent()) {
      // The drain terminal against the inner drain: Vdse − Vds − (inner source against the terminal).
      const Q drop = Q::Variable(kHvVdse, at[kHvVdse]) - Q::Variable(kHvVds, at[kHvVds]) - vsse;
      // With the source terminal at 0 V, the inner source at 0.1, the inner drain at 4.8 and the
      // drain terminal at 5, Vdse is 5, Vds 4.7 and Vsse 0.1, which leaves 0.2 V across the
      // resistance. Both operands are duals, so the slopes of the resistance itself enter the row
      // too.
      rows.current[kHvD] += drop / e.rd;
      rows.current[kHvDp] -= drop / e.rd;
    }
    if (mos.sourceResistance.IsPresent()) {
      // The signs are opposite to the drain's because Vsse is measured from the inner node to the
      // terminal: a positive one drives current out of the device.
      rows.current[kHvS] -= vsse / e.rs;
      rows.current[kHvSp] += vsse / e.rs;
    }
  }
}

// The table of one bias point per converged iteration that the card's `show` asks for. The header is written once
// in the life of the program, before the first row of any instance.
void PrintBiasTable(const M& model, const Evaluation& e, const std::array<Real, kHvControlCount>& at, RunLog& log) {
  static bool headerPending = true;
  const int t = model.type;
  // Rounding residue below 1e-15 V is shown as a plain 0.
  const auto clean = [](Real v) { return std::abs(v) < 1e-15 ? Real(0) : v; };
  const Real vds = clean(at[kHvVds]), vgs = clean(at[kHvVgs]), vbs = clean(at[kHvVbs]);
  const Real vgb = clean(at[kHvVgs] - at[kHvVbs]);
  // Where mode is 1 or -1, the second factor of mode in the rows below cancels this one, so they
  // show the current with the sign of the real drain and source, while gm / ids uses the forward
  // current.
  const Real ids = e.ids.value * e.result.mode;  // Forward, as the evaluation sees it.
  const Real gm = e.ids.slope[kHvVgs], gds = e.ids.slope[kHvVds], gbs = e.ids.slope[kHvVbs];
  // Moving the source alone shifts Vgs, Vds and Vbs together by the opposite amount, hence the
  // negated sum. With slopes of 5, -1 and -1 to Vgs, Vds and Vbs, cgs is -3, and cgb below comes
  // back as -(5 - 3 - 1) = -1.
  const Real cgg = e.qg.slope[kHvVgs], cgd = e.qg.slope[kHvVds], cgs = -(cgg + cgd + e.qg.slope[kHvVbs]);
  const Real cdg = e.qd.slope[kHvVgs], cbg = e.qb.slope[kHvVgs];
  // csg follows from neutrality: the four terminal charges sum to zero, so their slopes to the
  // gate voltage do as well.
  const Real cgb = -(cgg + cgs + cgd), csg = -(cgg + cbg + cdg);
  const Real logIds = std::log10(std::abs(ids));
  struct Row {
    const char* header;
    Real x, y;
  };
  Row row{};
  // Voltages are multiplied by the type to print with the circuit's signs; conductances and
  // capacitances need no factor, since both current or charge and voltage change sign. Values 1 to
  // 22 only fill `row` and share the printing below, 50 prints a whole line itself, and other
  // values print nothing.
  switch (model.show) {
    case 1: row = {"Vds        Ids\n", t * vds, ids * e.result.mode}; break;
    case 2: row = {"Vgs        Ids\n", t * vgs, ids * e.result.mode}; break;
    case 3: row = {"Vgs        log10(|Ids|)\n", t * vgs, logIds}; break;
    case 4: row = {"log10(|Ids|)    gm/|Ids|\n", logIds, gm / ids}; break;
    case 5: row = {"Vds        gds\n", t * vds, gds}; break;
    case 6: row = {"Vgs        gm\n", t * vgs, gm}; break;
    case 7: row = {"Vbs        gbs\n", t * vbs, gbs}; break;
    case 8: row = {"Vgs        Cgg\n", t * vgs, cgg}; break;
    case 9: row = {"Vgs        Cgs\n", t * vgs, cgs}; break;
    case 10: row = {"Vgs        Cgd\n", t * vgs, cgd}; break;
    case 11: row = {"Vgs        Cgb\n", t * vgs, cgb}; break;
    case 12: row = {"Vds        Csg\n", t * vds, csg}; break;
    case 13: row = {"Vds        Cdg\n", t * vds, cdg}; break;
    case 14: row = {"Vds        Cbg\n", t * vds, cbg}; break;
    case 15: row = {"Vds        Cgg\n", t * vds, cgg}; break;
    case 16: row = {"Vds        Cgs\n", t * vds, cgs}; break;
    case 17: row = {"Vds        Cgd\n", t * vds, cgd}; break;
    case 18: row = {"Vds        Cgb\n", t * vds, cgb}; break;
    case 19: row = {"Vgs        Csg\n", t * vgs, csg}; break;
    case 20: row = {"Vgs        Cdg\n", t * vgs, cdg}; break;
    case 21: row = {"Vgs        Cbg\n", t * vgs, cbg}; break;
    case 22: row = {"Vgb        Cgb\n", t * vgb, cgb}; break;
    case 50: {
      if (headerPending) {
        log.Printf("Vgs  Vds  Vbs  Vgb  Ids  log10(|Ids|)  gm/|Ids|  gm  gds  gbs  Cgg  Cgs  Cgb  Cgd  Csg  Cbg  Cdg\n");
        headerPending = false;
      }
      // The seventeen arguments must keep the order of the header above, where Cgb comes before
      // Cgd.
      log.Printf("%e %e %e %e %e %e %e %e %e %e %e %e %e %e %e %e %e\n", t * vgs, t * vds, t * vbs, t * vgb,
                 ids * e.result.mode, logIds, gm / ids, gm, gds, gbs, cgg, cgs, cgb, cgd, csg, cbg, cdg);
      return;
    }
    default: return;
  }
  if (headerPending) {
    log.Printf("%s", row.header);
    headerPending = false;
  }
  // At Ids = 0 the logarithm is minus infinity and gm / ids is not finite, so this message takes
  // the place of the row.
  if (model.show == 4 && ids == 0) {
    log.Printf("I can't show gm/Ids - log10(Ids), because Ids = 0.\n");
    return;
  }
  log.Printf("%e %e\n", row.x, row.y);
}
}  // namespace

// Chooses the control voltages, limits them, saves them in the state, evaluates once and stamps
// the resulting duals. All work up to the stamps is done for a forward device, with voltages
// multiplied by the type; ForStamp turns each row back to the circuit's polarity. A small-signal
// initialisation ends early, leaving slopes on the instance instead of stamps.
void Load(const M& model, I& mos, SimCircuit& circuit, WorkerThreadRecord& worker) {
  HisimHvState& state = circuit.states[mos.state];
  const int type = model.type;
  std::array<Real, kHvControlCount> at{};
  // Tells only whether this device's voltages went through unlimited; it says nothing about the
  // circuit as a whole. Only the default branch can clear it.
  bool converged = true;
  switch (BiasSourceOf(circuit, mos.off)) {
    case CompactBiasSource::kOperatingPoint:
      at = StateVoltages(state);
      break;
    case CompactBiasSource::kAccepted: {
      const HisimHvState& accepted = circuit.states.Previous(state);
      at = StateVoltages(accepted);
      break;
    }
    case CompactBiasSource::kStart: {
      // Initial conditions that were not given count as 0 V. The type makes those of a PMOS
      // positive in the forward sense.
      const MosVoltages initial = {type * mos.icVgs.value_or(0), type * mos.icVds.value_or(0),
                                   type * mos.icVbs.value_or(0)};
      if (StartsFromGuess(circuit, initial)) {
        at = {0.1, 0.1, 0, 0, 0, 0, 0.1, 0.1, 0, 0, 0};
      } else {
        // The inner nodes start level with their terminals, so no series resistance carries
        // current. The junction voltages are body against drain and body against source: Vds = 5
        // and Vbs = -1 give -6 and -1.
        at = {initial.vgs, initial.vds, initial.vbs, initial.vbs - initial.vds, initial.vbs, 0,
              initial.vds, initial.vgs, initial.vbs, 0, 0};
      }
      break;
    }
    case CompactBiasSource::kOff: at = {}; break;
    default: {
      std::array<Real, kHvControlCount> proposed;
      if (circuit.InMode(kModeInitPredictor)) {
        proposed = {circuit.PredictState(state.vgs),  circuit.PredictState(state.vds),
                    circuit.PredictState(state.vbs),  circuit.PredictState(state.vdbd),
                    circuit.PredictState(state.vsbs), circuit.PredictState(state.deltemp),
                    circuit.PredictState(state.vdse), circuit.PredictState(state.vgse),
                    circuit.PredictState(state.vbse), circuit.PredictState(state.vsse),
                    circuit.PredictState(state.vsubs)};
      } else {
        proposed = mos.stamps.Voltages(circuit.solution, type);
        // Undoes the polarity factor on this one control, since a temperature rise has the same
        // sign in both polarities: a PMOS rise of 20 K would otherwise arrive as -20.
        proposed[kHvDeltaT] *= type;
      }
      bool limited = false;
      // The step is measured from the voltages of the previous evaluation and uses its threshold,
      // so neither `state` nor `mos.result` may be overwritten before this call. Only these three
      // voltages are limited here; the other controls pass as proposed.
      const MosVoltages step = LimitCompactStep({proposed[kHvVgs], proposed[kHvVds], proposed[kHvVbs]},
                                                {state.vgs, state.vds, state.vbs}, mos.result.vth, model.vcrit,
                                                limited);
      at = proposed;
      at[kHvVgs] = step.vgs;
      at[kHvVds] = step.vds;
      at[kHvVbs] = step.vbs;
      if (mos.hasTempNode) {
        const Real old = state.deltemp;
        Real& t = at[kHvDeltaT];
        // Beyond 1 K the step grows only with its logarithm, which keeps the heating feedback from
        // running away between iterations. From 0, a proposed 100 K becomes 1 + 2 = 3 K; at
        // exactly 1 K the logarithm is 0, so the limit sets in without a jump.
        if (t > old + 1) {
          t = old + 1 + std::log10(t - old);
          limited = true;
        } else if (t < old - 1) {
          t = old - 1 - std::log10(old - t);
          limited = true;
        }
      }
      // After limiting, the device is evaluated away from the solver's solution, so another
      // iteration is needed. A device marked off is exempt while the initial phase still fixes its
      // bias.
      if (limited && !(mos.off && circuit.InMode(kModeInitFix))) {
        worker.ReportNonConvergence();
        converged = false;
      }
    }
  }
  // Without its node a control has nothing to drive it, so it is held at 0 whichever source filled
  // `at`.
  if (!mos.hasTempNode) at[kHvDeltaT] = 0;
  if (!mos.hasSubstrateNode) at[kHvVsubs] = 0;
  // The limited voltages are stored, not the proposed ones: the next iteration's limiting has to
  // start from the point that was really evaluated.
  state.vgs = at[kHvVgs];
  state.vds = at[kHvVds];
  state.vbs = at[kHvVbs];
  state.vdbd = at[kHvVdbd];
  state.vsbs = at[kHvVsbs];
  state.deltemp = at[kHvDeltaT];
  state.vdse = at[kHvVdse];
  state.vgse = at[kHvVgse];
  state.vbse = at[kHvVbse];
  state.vsse = at[kHvVsse];
  state.vsubs = at[kHvVsubs];

  const bool reversed = at[kHvVds] < 0;
  if (model.info >= 5) {
    RunLog& log = circuit.log;
    // Reads the solution itself, against the source terminal. Next to each such value the log
    // shows the voltage used between the inner nodes, after any limiting.
    const auto voltage = [&](int plus, int minus) {
      return type * (circuit.solution[mos.stamps.Node(plus)] - circuit.solution[mos.stamps.Node(minus)]);
    };
    log.Printf("--- variables given to the HiSIM_HV evaluation ----\n");
    log.Printf("type   = %s\n", type > 0 ? "NMOS" : "PMOS");
    log.Printf("mode   = %s\n", reversed ? "REVERSE" : "NORMAL");
    log.Printf("vbse vbs    = %12.5e %12.5e\n", double(voltage(kHvBp, kHvS)), double(at[kHvVbs]));
    log.Printf("vdse vds    = %12.5e %12.5e\n", double(voltage(kHvD, kHvS)), double(at[kHvVds]));
    log.Printf("vgse vgs    = %12.5e %12.5e\n", double(voltage(kHvGp, kHvS)), double(at[kHvVgs]));
    if (model.info >= 6) {
      const std::pair<const char*, int> switches[] = {
          {"corsrd = %s\n", model.corsrd},   {"coadov = %s\n", model.coadov},   {"coisub = %s\n", model.coisub},
          {"coiigs = %s\n", model.coiigs},   {"cogidl = %s\n", model.cogidl},   {"coovlp = %s\n", model.coovlp},
          {"coovlps = %s\n", model.coovlps}, {"coflick = %s\n", model.coflick}, {"coisti = %s\n", model.coisti},
          {"conqs  = %s\n", model.conqs},    {"cothrml = %s\n", model.cothrml}, {"coign = %s\n", model.coign},
          {"cosym   = %s\n", model.cosym},   {"coselfheat = %s\n", mos.v.coselfheat}};
      for (const auto& [format, on] : switches) log.Printf(format, on ? "true" : "false");
    }
  }
  // A plain DC solution has no use for charges, so their rows and displacement currents are then
  // left out.
  const bool withCharges = circuit.InMode(kModeTransient | kModeTransientOp | kModeInitSmallSignal);
  const Evaluation e = Evaluate(model, mos, at, reversed, circuit.gmin, circuit.log);
  // Kept on the instance for later calls: the next Load limits with this threshold, and AddNoise
  // reads the noise coefficients.
  mos.result = e.result;
  mos.previous = e.previous;
  if (model.info > 0) {
    // In reverse the real drain acts as the source, so the slopes must be converted before their
    // signs mean anything. A forward gds, gm and gbs of 1, 5 and 2 appear here as slopes of 8, -5
    // and -2; their sum gives back 1, and negating the last two gives 5 and 2.
    const Real gds = reversed ? e.ids.slope[kHvVds] + e.ids.slope[kHvVgs] + e.ids.slope[kHvVbs] : e.ids.slope[kHvVds];
    const Real gm = e.ids.slope[kHvVgs] * (reversed ? -1 : 1), gbs = e.ids.slope[kHvVbs] * (reversed ? -1 : 1);
    if (gbs < 0 || gds < 0 || gm < 0) {
      RunLog& log = circuit.log;
      log.Printf("*** warning(HiSIM): Negative Conductance\n");
      log.Printf(" type = %d  mode = %d\n", model.type, reversed ? -1 : 1);
      log.Printf(" Vbs = %12.5e Vds = %12.5e Vgse= %12.5e\n", at[kHvVbs], at[kHvVds], at[kHvVgs]);
      log.Printf(" Ids_dVbs   = %12.5e\n", gbs);
      log.Printf(" Ids_dVds   = %12.5e\n", gds);
      log.Printf(" Ids_dVgs   = %12.5e\n", gm);
    }
  }
  if (model.info >= 4) {
    // What the evaluation returned, by the forward device: conductances and the charges' capacitances.
    RunLog& log = circuit.log;
    const auto line = [&](const char* format, Real value) { log.Printf(format, double(value)); };
    log.Printf("--- variables returned from the HiSIM_HV evaluation ----\n");
    const Q& qg = e.qg;
    const Q& qd = e.qd;
    const Q& qb = e.qb;
    line("von    = %12.5e\n", e.result.vth);
    line("vdsat  = %12.5e\n", e.result.vdsat);
    line("ids    = %12.5e\n", e.ids.value);
    line("gds    = %12.5e\n", e.ids.slope[kHvVds]);
    line("gm     = %12.5e\n", e.ids.slope[kHvVgs]);
    line("gmbs   = %12.5e\n", e.ids.slope[kHvVbs]);
    line("qg     = %12.5e\n", qg.value);
    line("qd     = %12.5e\n", qd.value);
    line("qs     = %12.5e\n", e.qs.value);
    line("cggb   = %12.5e\n", qg.slope[kHvVgs]);
    line("cgsb   = %12.5e\n", -(qg.slope[kHvVgs] + qg.slope[kHvVds] + qg.slope[kHvVbs]));
    line("cgdb   = %12.5e\n", qg.slope[kHvVds]);
    line("cbgb   = %12.5e\n", qb.slope[kHvVgs]);
    line("cbsb   = %12.5e\n", -(qb.slope[kHvVgs] + qb.slope[kHvVds] + qb.slope[kHvVbs]));
    line("cbdb   = %12.5e\n", qb.slope[kHvVds]);
    line("cdgb   = %12.5e\n", qd.slope[kHvVgs]);
    line("cdsb   = %12.5e\n", -(qd.slope[kHvVgs] + qd.slope[kHvVds] + qd.slope[kHvVbs]));
    line("cddb   = %12.5e\n", qd.slope[kHvVds]);
    line("ibd    = %12.5e\n", e.ibd.value);
    line("ibs    = %12.5e\n", e.ibs.value);
    line("gbd    = %12.5e\n", e.ibd.slope[kHvVdbd]);
    line("gbs    = %12.5e\n", e.ibs.slope[kHvVsbs]);
    line("capbd  = %12.5e\n", e.qbd.slope[kHvVdbd]);
    line("capbs  = %12.5e\n", e.qbs.slope[kHvVsbs]);
    line("qbd    = %12.5e\n", e.qbd.value);
    line("qbs    = %12.5e\n", e.qbs.value);
    line("isub   = %12.5e\n", e.isub.value);
    log.Printf("S_flicker_noise * ( freq / gain ) = %.16e\n", double(e.result.noiFlick));
    log.Printf("S_thermal_noise / ( gain * 4kT )  = %.16e\n", double(e.result.noiThermal));
    log.Printf("S_induced_gate_noise / ( gain * freq^2 ) = %.16e\n", double(e.result.noiIgate));
    log.Printf("cross-correlation coefficient (= Sigid/sqrt(Sig*Sid) ) = %.16e\n", double(e.result.noiCross));
  }
  // Rows are printed for DC points only, past the initial junction and fix phases and with
  // unlimited voltages, so that they show the bias the solver asked for.
  if (model.Given(kHvInt_show) && converged && circuit.InMode(kModeDc) &&
      !circuit.InMode(kModeInitFix | kModeInitJunction)) {
    PrintBiasTable(model, e, at, circuit.log);
  }

  // Currents into each node, of one device in its polarity.
  const Real m = mos.m;
  if (mos.seriesVaries) {
    // The bias-dependent series resistances are part of the device's rows; the fixed stamps keep only what the
    // noise reads of them.
    mos.drainResistance.Set(e.rd.value, m);
    mos.sourceResistance.Set(e.rs.value, m);
  }
  Rows rows;
  AddConduction(mos, e, at, rows);
  if (withCharges) {
    const Q dd = DisplacementCurrent(circuit, state.qd, e.qd);
    const Q dg = DisplacementCurrent(circuit, state.qg, e.qg);
    const Q db = DisplacementCurrent(circuit, state.qb, e.qb);
    rows.current[kHvDp] += dd;
    rows.current[kHvGp] += dg;
    rows.current[kHvBp] += db;
    // The source takes the balance of the other three, so the displacement currents sum to zero;
    // there is no separate state for its charge.
    rows.current[kHvSp] -= dd + dg + db;
    rows.charge[kHvDp] = e.qd;
    rows.charge[kHvGp] = e.qg;
    rows.charge[kHvBp] = e.qb;
    rows.charge[kHvSp] = e.qs;
    const Q jd = DisplacementCurrent(circuit, state.qbd, e.qbd);
    const Q js = DisplacementCurrent(circuit, state.qbs, e.qbs);
    rows.current[kHvDb] += jd;
    rows.current[kHvD] -= jd;
    rows.current[kHvSb] += js;
    rows.current[kHvS] -= js;
    rows.charge[kHvDb] = e.qbd;
    rows.charge[kHvD] = -e.qbd;
    rows.charge[kHvSb] = e.qbs;
    rows.charge[kHvS] = -e.qbs;
  }
  // The temperature node: heat flows out through Rth and Cth, the power flows in.
  if (mos.selfHeating) {
    // Below 1e-4 the thermal resistance is replaced by a conductance of 1e4, which also covers a
    // resistance of 0.
    const Real gth = e.rth > 1e-4 ? 1 / e.rth : 1e4;
    const Q t = Q::Variable(kHvDeltaT, at[kHvDeltaT]);
    // In the steady state this row is zero at t = power · Rth: 0.1 W through 50 K/W settles at 5
    // K.
    Q heat = gth * t - e.power;
    if (withCharges) {
      const Q qth = mos.d.cth * t;
      heat += DisplacementCurrent(circuit, state.qth, qth);
      rows.charge[kHvT] = qth;
    }
    rows.current[kHvT] = heat;
  }

  // Has to run before the small-signal return, because it stores its own AC slopes in that mode.
  // Otherwise it adds its stamps to those made below.
  if (mos.nqs.on) LoadNqs(model, mos, circuit, worker, e, at, withCharges);
  if (circuit.InMode(kModeInitSmallSignal)) {
    // The slope of a charge against a control is a capacitance. The conduction is rebuilt below
    // because rows.current already contains the displacement terms, whose slopes would count the
    // capacitances twice.
    for (int r = 0; r < kHvNodeCount; ++r) mos.acCharge[r] = rows.charge[r].slope;
    // Conduction without the displacement currents.
    Rows dc;
    AddConduction(mos, e, at, dc);
    if (mos.selfHeating) {
      const Real gth = e.rth > 1e-4 ? 1 / e.rth : 1e4;
      dc.current[kHvT] = gth * Q::Variable(kHvDeltaT, at[kHvDeltaT]) - e.power;
    }
    for (int r = 0; r < kHvNodeCount; ++r) mos.acConduction[r] = dc.current[r].slope;
    mos.acReady = true;
    return;
  }
  const std::array<Real, kHvControlCount> normalised = at;
  for (int r = 0; r < kHvNodeCount; ++r) {
    // Nothing above adds to the kHvG row, and the temperature row is filled only with
    // self-heating.
    if (r == kHvG || (r == kHvT && !mos.selfHeating)) continue;
    std::array<Real, kHvControlCount> point;
    const bool thermal = r == kHvT;
    // Heat has no polarity, so the temperature row is flagged as thermal and stamped with a factor
    // of 1 where the others take the type.
    const Q current = ForStamp(rows.current[r], type, thermal, point, normalised);
    mos.tangentValue[r] = mos.stamps.Add(worker, r, current, point, m, thermal ? 1 : type);
    mos.tangentSlopes[r] = current.slope;
  }
}

// Relies on the last Load for the noise coefficients, the temperature rise and, where they vary
// with bias, the series resistances.
void AddNoise(const M& model, const I& mos, const SimCircuit& circuit, NoiseRecord& noise) {
  const Real kelvin = mos.ambient + circuit.states[mos.state].deltemp;
  const Equation dp = mos.stamps.Node(kHvDp), sp = mos.stamps.Node(kHvSp);
  // The series resistances are noisy only with the channel's thermal noise switched on.
  const bool external = (model.corsrd == 1 || model.corsrd == 3) && model.cothrml != 0;
  const Real rd = external ? mos.drainResistance.Noise(noise, kelvin) : 0;
  const Real rs = external ? mos.sourceResistance.Noise(noise, kelvin) : 0;
  // The coefficient is a conductance, to which the density function applies the temperature.
  // Parallel devices are independent sources, so their noise powers add and m enters linearly.
  const Real id = noise.ThermalNoiseDensity(dp, sp, mos.m * mos.result.noiThermal, kelvin);
  // The coefficient holds for 1 Hz; with falph = 1, doubling the frequency halves the noise.
  const Real flicker = noise.NoiseGainSquared(dp, sp) * mos.m * mos.result.noiFlick / std::pow(noise.frequency, model.card.base.falph);
  // The induced gate noise, by its correlated part through the channel's gain.
  const Real ign = noise.NoiseGainSquared(dp, sp) * mos.m * mos.result.noiIgate * mos.result.noiCross *
                   mos.result.noiCross * noise.frequency * noise.frequency;
  noise.AddSources(mos, {{".rd", rd}, {".rs", rs}, {".id", id}, {".1ovf", flicker}, {".ign", ign}});
}
}  // namespace orvane::ORVANE_PRECISION::hisimhv
