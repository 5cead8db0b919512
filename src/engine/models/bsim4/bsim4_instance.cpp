// The values of one BSIM4 instance at the circuit's temperature: its layout stress and well proximity, threshold,
// body and gate networks, diffusions and series resistances, junction limits and reverse currents, and the oxide
// thickness of the material model.
#include "engine/models/bsim4/bsim4_parts.h"

namespace orvane::ORVANE_PRECISION {

using namespace bsim4;

// Derives an instance's working values from its model card, its size set and the circuit's
// temperature, in one pass where later blocks read what earlier ones stored. Stress sets mobility,
// saturation velocity, threshold, eta0 and k2; proximity and delvto then shift some of them before
// the body-bias limit and flat-band values are taken. The diffusion areas and perimeters must
// stand before the junction limits and tunnelling currents that scale with them. With mtrlmod set,
// the channel is evaluated last, on the filled instance, to find the physical oxide thickness.
void Bsim4InstanceValues(Bsim4Model& m, Bsim4Instance& b4, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  const Bsim4SizeParamSet& s = *b4.sizeSet;
  const Real nf = b4.Nf(), ldrn = *b4.l;
  // Layout stress of the instance.
  if (*b4.sa > 0 && *b4.sb > 0 && (nf == 1 || (nf > 1 && *b4.sd > 0))) {
    // Clamped in a local copy, so the model card keeps its own value. Within ±1 the factor 1 +
    // kvsat * rho stays positive while rho itself is inside ±1.
    Real kvsat = m.kvsat;
    if (kvsat < -1) {
      log.Printf("Warning: KVSAT = %g is too small; -1.0 is used.\n", kvsat);
      kvsat = -1;
    } else if (kvsat > 1) {
      log.Printf("Warning: KVSAT = %g is too big; 1.0 is used.\n", kvsat);
      kvsat = 1;
    }
    // Averages over the fingers the inverse distance from mid-gate to each outer edge; every
    // further finger adds sd + l. With sa = 1 µm, l = 0.1 µm, sd = 0.2 µm and nf = 2, the
    // distances are 1.05 and 1.35 µm and invSa is about 0.847 per µm.
    Real invSa = 0, invSb = 0;
    for (int i = 0; i < nf; ++i) {
      invSa += 1 / nf / (*b4.sa + 0.5 * ldrn + i * (*b4.sd + ldrn));
      invSb += 1 / nf / (*b4.sb + 0.5 * ldrn + i * (*b4.sd + ldrn));
    }
    const Real invOdEff = invSa + invSb;
    const Real rho = m.ku0 / s.ku0temp * invOdEff;
    // Dividing by the reference's own factor leaves the size set's value unchanged when rho equals
    // rhoRef.
    b4.u0temp = s.u0temp * (1 + rho) / (1 + s.rhoRef);
    b4.vsattemp = s.vsattemp * (1 + kvsat * rho) / (1 + kvsat * s.rhoRef);
    const Real offset = invOdEff - s.invOdRef;
    b4.vth0 = s.vth0 + m.kvth0 / s.kvth0 * offset;
    b4.eta0 = s.eta0 + m.steta0 / std::pow(s.kvth0, m.lodeta0) * offset;
    b4.k2 = s.k2 + m.stk2 / std::pow(s.kvth0, m.lodk2) * offset;
  } else {
    // Copied even without stress, because the steps below change the instance's values in place
    // and must not touch the size set.
    b4.u0temp = s.u0temp;
    b4.vsattemp = s.vsattemp;
    b4.vth0 = s.vth0;
    b4.eta0 = s.eta0;
    b4.k2 = s.k2;
  }
  // Well proximity.
  if (m.wpemod != 0) {
    // One given value is enough to skip the derivation; the others then count as 0. Derived values
    // are stored in the instance, so a later call takes them as given unless they are cleared in
    // between.
    if (!b4.sca && !b4.scb && !b4.scc) {
      if (b4.sc && *b4.sc > 0 && m.wpemod == 1) {
        const Real wdrn = *b4.w / nf, sc = *b4.sc, t1 = sc + wdrn, ref = m.scref;
        // The mean of (ref / x)² over the finger's width, x running from sc to sc + wdrn: with all
        // three at 1 µm it is 0.5. The next two are the means of (x / ref)·exp(-10x / ref) and (x
        // / ref)·exp(-20x / ref), integrated in closed form.
        b4.sca = ref * ref / (sc * t1);
        b4.scb = ((0.1 * sc + 0.01 * ref) * std::exp(-10 * sc / ref) -
                  (0.1 * t1 + 0.01 * ref) * std::exp(-10 * t1 / ref)) /
                 wdrn;
        b4.scc = ((0.05 * sc + 0.0025 * ref) * std::exp(-20 * sc / ref) -
                  (0.05 * t1 + 0.0025 * ref) * std::exp(-20 * t1 / ref)) /
                 wdrn;
      } else {
        log.Printf("Warning: No WPE as none of SCA, SCB, SCC, SC is given and/or SC not positive.\n");
      }
    }
    // The check resets negative distances to 0; they are 0 here already.
    const auto distance = [](const std::optional<Real>& value) { return Max(value.value_or(0), 0); };
    const Real sceff = distance(b4.sca) + m.web * distance(b4.scb) + m.wec * distance(b4.scc);
    b4.vth0 += s.kvth0we * sceff;
    b4.k2 += s.k2we * sceff;
    Real factor = 1 + s.ku0we * sceff;
    // With ku0we = -0.5 and sceff = 3 the factor would be -0.5; it is held at 0, so the mobility
    // becomes zero instead of changing sign.
    if (factor <= 0) {
      factor = 0;
      log.Printf("Warning: ku0we = %g is negatively too high. Negative mobility!\n", s.ku0we);
    }
    b4.u0temp *= factor;
  }
  // Threshold.
  b4.vth0 += *b4.delvto;
  b4.vfb = s.vfb + m.type * *b4.delvto;
  // delvto enters both type * vth0 and vfb with the same sign and cancels here, so it leaves
  // vtfbphi1 and vtfbphi2 alone and moves vfbzb below.
  const Real t3 = m.type * b4.vth0 - b4.vfb - s.phi;
  b4.vtfbphi1 = Max(m.type > 0 ? 2 * t3 : 2.5 * t3, 0);
  b4.vtfbphi2 = Max(4 * t3, 0);
  // Takes the instance's k2, so it has to follow the stress and proximity shifts.
  b4.vbsc = BodyBiasLimit(s.k1, b4.k2, s.phi, s.vbm);
  b4.k2ox = b4.k2 * m.toxeUsed / m.toxm;
  b4.vfbzb = m.type * b4.vth0 + s.vfbzbFactor;
  b4.cgso = s.cgso;
  b4.cgdo = s.cgdo;

  // Body network.
  const Real lnl = std::log(s.leff * 1e6), lnw = std::log(s.weff * 1e6), lnnf = std::log(nf);
  // The mode tells which resistances scale with size: 5 all of them, 3 only rbps, rbpd and rbpb, 1
  // only rbpb. A missing rbps0 or rbpd0 decides for 1 whatever else is given.
  int bodymode = 5;
  if (!m.Given(B4::rbps0) || !m.Given(B4::rbpd0)) {
    bodymode = 1;
  } else if ((!m.Given(B4::rbsbx0) && !m.Given(B4::rbsby0)) || (!m.Given(B4::rbdbx0) && !m.Given(B4::rbdby0))) {
    bodymode = 3;
  }
  Real rbdb = *b4.rbdb, rbsb = *b4.rbsb, rbpb = *b4.rbpb, rbps = *b4.rbps, rbpd = *b4.rbpd;
  if (b4.rbody == 2) {
    // A power law, r0 · L^el · W^ew · nf^enf, with L and W in micrometres: r0 = 50 and el = -1 at
    // L = 0.1 µm give 500 when the other exponents are 0.
    const auto scaled = [&](Real r0, Real el, Real ew, Real enf) {
      return std::exp(std::log(r0) + el * lnl + ew * lnw + enf * lnnf);
    };
    const auto parallel = [](Real x, Real y) { return x * y / (x + y); };
    if (bodymode == 5) {
      rbsb = parallel(scaled(m.rbsbx0, m.rbsdbxl, m.rbsdbxw, m.rbsdbxnf),
                      scaled(m.rbsby0, m.rbsdbyl, m.rbsdbyw, m.rbsdbynf));
      rbdb = parallel(scaled(m.rbdbx0, m.rbsdbxl, m.rbsdbxw, m.rbsdbxnf),
                      scaled(m.rbdby0, m.rbsdbyl, m.rbsdbyw, m.rbsdbynf));
    }
    if (bodymode == 3 || bodymode == 5) {
      rbps = scaled(m.rbps0, m.rbpsl, m.rbpsw, m.rbpsnf);
      rbpd = scaled(m.rbpd0, m.rbpdl, m.rbpdw, m.rbpdnf);
    }
    rbpb = parallel(scaled(m.rbpbx0, m.rbpbxl, m.rbpbxw, m.rbpbxnf), scaled(m.rbpby0, m.rbpbyl, m.rbpbyw, m.rbpbynf));
    b4.rbdb = rbdb;
    b4.rbsb = rbsb;
    b4.rbpb = rbpb;
    b4.rbps = rbps;
    b4.rbpd = rbpd;
  }
  // The limit meets 1 / r at r = 1e-3 and keeps a zero resistance from being divided by.
  const auto conductance = [&](Real r) { return r < 1e-3 ? 1e3 : m.gbmin + 1 / r; };
  if (b4.rbody == 1 || (b4.rbody == 2 && bodymode == 5)) {
    b4.grbdb = conductance(rbdb);
    b4.grbpb = conductance(rbpb);
    b4.grbps = conductance(rbps);
    b4.grbsb = conductance(rbsb);
    b4.grbpd = conductance(rbpd);
  } else if (b4.rbody == 2 && bodymode == 3) {
    // Without scaled values these two branches are left almost open, at gbmin alone.
    b4.grbdb = b4.grbsb = m.gbmin;
    b4.grbpb = conductance(rbpb);
    b4.grbps = conductance(rbps);
    b4.grbpd = conductance(rbpd);
  } else if (b4.rbody == 2) {
    b4.grbdb = b4.grbsb = m.gbmin;
    // In mode 1 rbps and rbpd become near shorts, which leaves rbpb as the one resistance that
    // counts.
    b4.grbps = b4.grbpd = 1000;
    b4.grbpb = conductance(rbpb);
  }

  // Gate electrode.
  const Real lnew = *b4.l + m.xl;
  // An ngcon that the check will reset to 1 is 1 here already.
  const Real ngcon = *b4.ngcon == 1 || *b4.ngcon == 2 ? *b4.ngcon : 1;
  // A second contact halves the width term once inside the bracket and once outside: weffCJ / 3
  // becomes weffCJ / 12 per finger. The result is not positive when, for instance, rshg is 0 or
  // xgl reaches lnew.
  const Real rg = m.rshg * (*b4.xgw + s.weffCJ / 3 / ngcon) / (ngcon * nf * (lnew - m.xgl));
  if (rg > 0) {
    b4.grgeltd = 1 / rg;
  } else {
    b4.grgeltd = 1000;
    if (b4.rgate != 0) log.Printf("Warning: The gate conductance reset to 1e3 mho.\n");
  }

  // Diffusions.
  Bsim4Diffusions geometry;
  // The returned flag can be ignored: an unmatched geo has already been logged and leaves the
  // geometry at zero.
  Bsim4PerimeterArea(nf, b4.geo, b4.minSide, s.weffCJ, m.dmcgEff, m.dmciEff, m.dmdgEff, geometry, log);
  const auto perimeter = [&](const std::optional<Real>& given, bool wasGiven, Real computed) {
    if (!wasGiven) return computed;
    // With permod set, a given perimeter includes the gate edge, which is taken off here: 5 µm
    // with weffCJ = 1 µm and nf = 2 leaves 3 µm. The computed perimeters already leave that edge
    // out.
    return m.permod != 0 ? *given - s.weffCJ * nf : *given;
  };
  b4.pseff = perimeter(b4.ps, b4.psGiven, geometry.ps);
  b4.pdeff = perimeter(b4.pd, b4.pdGiven, geometry.pd);
  b4.aseff = b4.asGiven ? *b4.as : geometry.as;
  b4.adeff = b4.adGiven ? *b4.ad : geometry.ad;

  // Series resistances.
  const auto series = [&](Bsim4Node inner, Bsim4Node outer, bool squaresGiven, Real squares, int side,
                          const char* message) -> Real {
    // Equal node numbers mean there is no resistor between them, so the nodes must be assigned
    // before this runs.
    if (b4.node[inner] == b4.node[outer]) return 0;
    Real r = 0;
    if (squaresGiven) {
      r = m.rsh * squares;
    } else if (b4.rgeo > 0) {
      r = Bsim4RdseffGeo(nf, b4.geo, b4.rgeo, b4.minSide, s.weffCJ, m.rsh, m.dmcgEff, m.dmciEff, m.dmdgEff, side,
                         log);
    }
    if (r > 0) return 1 / r;
    log.Printf("%s", message);
    return 1000;
  };
  b4.sourceConductance = series(kB4sP, kB4s, b4.nrsGiven, *b4.nrs, 1, "Warning: Source conductance reset to 1e3 mho.\n");
  b4.drainConductance = series(kB4dP, kB4d, b4.nrdGiven, *b4.nrd, 0, "Warning: Drain conductance reset to 1e3 mho.\n");

  // Junction diodes.
  const auto junction = [&](bool source) {
    const Real nvtm = m.vtm * (source ? m.njs : m.njd);
    const Real area = source ? b4.aseff : b4.adeff, perim = source ? b4.pseff : b4.pdeff;
    // Used only when neither area nor perimeter is positive; otherwise the gate edge adds its
    // share too.
    Real isat = 1e-14;
    if (!(area <= 0 && perim <= 0)) {
      isat = source ? area * m.sjctTempSatCurDensity + perim * m.sjctSidewallTempSatCurDensity +
                          s.weffCJ * nf * m.sjctGateSidewallTempSatCurDensity
                    : area * m.djctTempSatCurDensity + perim * m.djctSidewallTempSatCurDensity +
                          s.weffCJ * nf * m.djctGateSidewallTempSatCurDensity;
    }
    (source ? b4.sourceSatCurrent : b4.drainSatCurrent) = isat;
    // The limits below divide by isat. They may stay unset, since the junction evaluation gives no
    // diode current for such an isat.
    if (isat <= 0) return;
    const Real xjbv = source ? m.xjbvs : m.xjbvd, bv = source ? m.bvs : m.bvd;
    Real& xExpBV = source ? b4.xExpBVS : b4.xExpBVD;
    Real& vjmFwd = source ? b4.vjsmFwd : b4.vjdmFwd;
    Real& ivjmFwd = source ? b4.ivjsmFwd : b4.ivjdmFwd;
    Real& slpFwd = source ? b4.sslpFwd : b4.dslpFwd;
    Real& vjmRev = source ? b4.vjsmRev : b4.vjdmRev;
    Real& ivjmRev = source ? b4.ivjsmRev : b4.ivjdmRev;
    Real& slpRev = source ? b4.sslpRev : b4.dslpRev;
    const Real ijthFwd = source ? m.ijthsfwd : m.ijthdfwd, ijthRev = source ? m.ijthsrev : m.ijthdrev;
    const auto breakdown = [&] { return bv / nvtm > kExpThreshold ? xjbv * kMinExp : xjbv * std::exp(-bv / nvtm); };
    switch (m.diomod) {
      case 0: xExpBV = breakdown(); break;
      case 1:
        // With no breakdown term this is nvtm · ln(ijth / isat + 1), where the diode carries just
        // ijth: 0.1 A over 1e-14 A at nvtm = 0.02585 V gives about 0.774 V. The current is
        // continued as a straight line above it.
        vjmFwd = Bsim4ForwardLimitVoltage(nvtm, ijthFwd, isat, 0);
        ivjmFwd = isat * std::exp(vjmFwd / nvtm);
        break;
      case 2: {
        xExpBV = breakdown();
        vjmFwd = Bsim4ForwardLimitVoltage(nvtm, ijthFwd, isat, xExpBV);
        const Real e = std::exp(vjmFwd / nvtm);
        // The value and slope of the full diode equation at vjmFwd, so that the straight line
        // beyond joins without a step or a kink.
        ivjmFwd = isat * (e - xExpBV / e + xExpBV - 1);
        slpFwd = isat * (e + xExpBV / e) / nvtm;
        Real ratio = ijthRev / isat;
        // The logarithm below needs a ratio above 1.
        if (ratio < 1) {
          ratio = 10;
          log.Printf(source ? "Warning: ijthsrev too small and set to 10 times IsbSat.\n"
                            : "Warning: ijthdrev too small and set to 10 times IdbSat.\n");
        }
        // Solves for the voltage at which the breakdown term equals ratio - 1. With ratio = 10,
        // xjbv = 1, bv = 10 V and nvtm = 0.02585 V it is about -10.057 V, t1 is 9 and ivjmRev is
        // 10 · isat. That value is positive because the evaluation multiplies it by exp(v / nvtm)
        // - 1, close to -1 there.
        vjmRev = -bv - nvtm * std::log((ratio - 1) / xjbv);
        const Real t1 = xjbv * std::exp(-(bv + vjmRev) / nvtm);
        ivjmRev = isat * (1 + t1);
        slpRev = -isat * t1 / nvtm;
        break;
      }
      default: log.Printf("Specified dioMod = %d not matched\n", m.diomod); break;
    }
  };
  junction(true);
  junction(false);

  // Trap-assisted tunnelling.
  const Real tat = m.eg0 / m.vtm * (circuit.temperature / m.tnom - 1);
  const auto limitedExp = [](Real x) {
    if (x > kExpThreshold) return kMaxExp * (x - kExpThreshold + 1);
    if (x < -kExpThreshold) return kMinExp;
    return std::exp(x);
  };
  // At tnom the exponent is 0 and each current is its density times the area, the perimeter or the
  // total gate width.
  b4.sjctTempRevSatCur = b4.aseff * m.jtss * limitedExp(m.xtss * tat);
  b4.djctTempRevSatCur = b4.adeff * m.jtsd * limitedExp(m.xtsd * tat);
  b4.sswTempRevSatCur = b4.pseff * m.jtssws * limitedExp(m.xtssws * tat);
  b4.dswTempRevSatCur = b4.pdeff * m.jtsswd * limitedExp(m.xtsswd * tat);
  b4.sswgTempRevSatCur = s.weffCJ * nf * m.jtsswgs * limitedExp(m.xtsswgs * tat);
  b4.dswgTempRevSatCur = s.weffCJ * nf * m.jtsswgd * limitedExp(m.xtsswgd * tat);

  b4.toxp = m.toxp;
  b4.coxp = m.coxp;
  if (m.mtrlmod != 0) {
    // The physical thickness behind the electrical one: eot, less the charge centroid at vddeot seen through the
    // substrate's permittivity. Unsure: the ratio epsrox / epsrsub of that correction, and the centroid taken at
    // vgs = vddeot with vds = vbs = 0, as we read the material model.
    Bsim4Intrinsic atVddeot;
    // Evaluated once, without charges; the loop below reuses its vgsteff while only toxp changes.
    Bsim4EvaluateIntrinsic(m, b4, {m.type * m.vddeot, 0, 0}, false, atVddeot, circuit.temperature);
    Real toxp = m.eot;
    // The centroid depends on the thickness being sought, so it is iterated from eot until a pass
    // moves it by at most 1e-12 m; after five passes the last value is taken.
    for (int pass = 0; pass < 5; ++pass) {
      const Real tcen = 1.9e-9 * m.ados /
                        (1 + std::pow((atVddeot.vgsteff + b4.vtfbphi2) / (2e8 * toxp), 0.7 * m.bdos));
      const Real next = m.eot - m.epsrox / m.epsrsub * tcen;
      const bool settled = std::abs(next - toxp) <= 1e-12;
      toxp = next;
      if (settled) break;
    }
    // The instance keeps its own result, while the model holds that of the instance computed last.
    m.toxp = b4.toxp = toxp;
    m.coxp = b4.coxp = m.epsrox * kEps0 / toxp;
  }
}

}  // namespace orvane::ORVANE_PRECISION
