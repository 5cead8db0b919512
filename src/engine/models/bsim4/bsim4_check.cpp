// The parameter check of a BSIM4 instance against its model: every finding goes to the log, some values are
// repaired, and the fatal ones end the run.
#include "engine/models/bsim4/bsim4.h"
#include "engine/models/compact/compact_mos.h"

namespace orvane::ORVANE_PRECISION {
// Tests one instance, its size set and its model for values that the device equations cannot use,
// and returns true if a fatal one was found. There is no early return, so one pass reports every
// finding. The first part runs for all models; the second, with plausibility warnings and most of
// the repairs, only with paramchk = 1. Set-up and temperature step must have run, since the size
// set, the temperature-adjusted values and optionals such as l, sa, sb and ngcon are read without
// a test. Repairs to the model or the size set reach the other instances that share them.
bool Bsim4CheckModel(Bsim4Model& m, Bsim4Instance& b4, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  // The instance holds the set as const, but repairs must land in the very set that the load
  // reads. The set is keyed by width, length and finger count, so one repair serves every instance
  // of that size. The cast needs the set itself to be a non-const object.
  Bsim4SizeParamSet& s = const_cast<Bsim4SizeParamSet&>(*b4.sizeSet);
  ParameterCheck check{log};

  check.Warn(!IsCompatibleVersion(kBsim4Version, m.version),
             "Warning: Orvane uses BSIM4 version %s. Your model specified an unrecognized version number: %s\n",
             kBsim4Version, m.version);
  // Both options model the delay in charging the channel. This only warns; neither switch is
  // changed.
  check.Warn((b4.rgate == 2 || b4.rgate == 3) && (b4.trnqs == 1 || b4.acnqs == 1),
             "Warning: You've selected both Rg and charge deficit NQS; select one only.\n");

  check.Fail(m.toxe <= 0, "Fatal: Toxe = %g is not positive.\n", m.toxe);
  check.Fail(m.toxp <= 0, "Fatal: Toxp = %g is not positive.\n", m.toxp);
  check.Fail(m.eot <= 0, "Fatal: EOT = %g is not positive.\n", m.eot);
  // Zero passes this test and the next two; the tests with <= also reject zero.
  check.Fail(m.epsrgate < 0, "Fatal: Epsrgate = %g is not positive.\n", m.epsrgate);
  check.Fail(m.epsrsub < 0, "Fatal: Epsrsub = %g is not positive.\n", m.epsrsub);
  check.Fail(m.easub < 0, "Fatal: Easub = %g is not positive.\n", m.easub);
  check.Fail(m.ni0sub <= 0, "Fatal: Ni0sub = %g is not positive.\n", m.ni0sub);
  check.Fail(m.toxm <= 0, "Fatal: Toxm = %g is not positive.\n", m.toxm);
  check.Fail(m.toxref <= 0, "Fatal: Toxref = %g is not positive.\n", m.toxref);
  // BSIM4 takes the square root of 1 + lpe0 / leff, and lpeb enters in the same way. With leff =
  // 100 nm and lpe0 = -120 nm the argument would be -0.2.
  check.Fail(s.lpe0 < -s.leff, "Fatal: Lpe0 = %g is less than -Leff.\n", s.lpe0);
  // The noise length is leff less lintnoi at both ends: 100 nm with lintnoi = 60 nm would leave
  // -20 nm.
  check.Fail(m.lintnoi > 0.5 * s.leff, "Fatal: Lintnoi = %g is too large - Leff for noise is negative.\n", m.lintnoi);
  check.Fail(s.lpeb < -s.leff, "Fatal: Lpeb = %g is less than -Leff.\n", s.lpeb);
  check.Fail(s.ndep <= 0, "Fatal: Ndep = %g is not positive.\n", s.ndep);
  // phi is derived from phin and ndep, so the message prints both inputs along with the result.
  check.Fail(s.phi <= 0, "Fatal: Phi = %g is not positive. Please check Phin and Ndep\n       Phin = %g  Ndep = %g \n",
             s.phi, s.phin, s.ndep);
  check.Fail(s.nsub <= 0, "Fatal: Nsub = %g is not positive.\n", s.nsub);
  check.Fail(s.ngate < 0, "Fatal: Ngate = %g is not positive.\n", s.ngate);
  check.Fail(s.ngate > 1e25, "Fatal: Ngate = %g is too high.\n", s.ngate);
  check.Fail(s.xj <= 0, "Fatal: Xj = %g is not positive.\n", s.xj);
  check.Fail(s.dvt1 < 0, "Fatal: Dvt1 = %g is negative.\n", s.dvt1);
  check.Fail(s.dvt1w < 0, "Fatal: Dvt1w = %g is negative.\n", s.dvt1w);
  // Catches only the exact zero of the divisor. Sums that are merely very small get a warning
  // further down, with paramchk = 1. The same pairing holds for b1.
  check.Fail(s.w0 == -s.weff, "Fatal: (W0 + Weff) = 0 causing divided-by-zero.\n");
  check.Fail(s.dsub < 0, "Fatal: Dsub = %g is negative.\n", s.dsub);
  check.Fail(s.b1 == -s.weff, "Fatal: (B1 + Weff) = 0 causing divided-by-zero.\n");
  // Reads the instance's own mobility from the temperature step, not the size set's; the
  // saturation velocity below is handled alike.
  check.Fail(b4.u0temp <= 0, "Fatal: u0 at current temperature = %g is not positive.\n", b4.u0temp);
  check.Fail(s.delta < 0, "Fatal: Delta = %g is less than zero.\n", s.delta);
  check.Fail(b4.vsattemp <= 0, "Fatal: Vsat at current temperature = %g is not positive.\n", b4.vsattemp);
  check.Fail(s.pclm <= 0, "Fatal: Pclm = %g is not positive.\n", s.pclm);
  check.Fail(s.drout < 0, "Fatal: Drout = %g is negative.\n", s.drout);
  check.Fail(b4.Nf() < 1, "Fatal: Number of finger = %g is smaller than one.\n", b4.Nf());
  // Layout stress counts only with both distances positive and, for several fingers, a positive
  // finger spacing too. With nf = 4 and sd = 0 this is false, and the stress references go
  // unchecked.
  const bool stressed = *b4.sa > 0 && *b4.sb > 0 && (b4.Nf() == 1 || (b4.Nf() > 1 && *b4.sd > 0));
  check.Fail(stressed && m.saref <= 0, "Fatal: SAref = %g is not positive.\n", m.saref);
  check.Fail(stressed && m.sbref <= 0, "Fatal: SBref = %g is not positive.\n", m.sbref);
  // The gate electrode's length, l + xl - xgl, divides in the gate resistance, so equality is
  // fatal as well: l = 100 nm, xl = -20 nm and xgl = 80 nm leave zero.
  check.Fail(m.xl + *b4.l <= m.xgl, "Fatal: The parameter Xgl must be smaller than Ldrawn + XL.\n");
  check.Fail(*b4.ngcon < 1, "Fatal: The parameter ngcon cannot be smaller than one.\n");
  // Runs after the fatal test, which must see the value from the card. An ngcon of 3 is reset with
  // a warning only; 0 is reset too, but the run still counts as fatal.
  if (*b4.ngcon != 1 && *b4.ngcon != 2) {
    b4.ngcon = 1;
    log.Printf("Warning: Ngcon must be equal to one or two; reset to 1.\n");
  }
  check.Warn(m.gbmin < 1e-20, "Warning: Gbmin = %g is too small.\n", m.gbmin);
  check.Fail(s.fprout < 0, "Fatal: fprout = %g is negative.\n", s.fprout);
  check.Fail(s.pdits < 0, "Fatal: pdits = %g is negative.\n", s.pdits);
  check.Fail(m.pditsl < 0, "Fatal: pditsl = %g is negative.\n", m.pditsl);
  // Tunnelling parameters are tested only when their current is switched on, so an unused bad
  // value does not stop a run.
  if (m.igbmod != 0) {
    check.Fail(s.nigbinv <= 0, "Fatal: nigbinv = %g is non-positive.\n", s.nigbinv);
    check.Fail(s.nigbacc <= 0, "Fatal: nigbacc = %g is non-positive.\n", s.nigbacc);
  }
  if (m.igcmod != 0) {
    check.Fail(s.nigc <= 0, "Fatal: nigc = %g is non-positive.\n", s.nigc);
    check.Fail(s.poxedge <= 0, "Fatal: poxedge = %g is non-positive.\n", s.poxedge);
    check.Fail(s.pigcd <= 0, "Fatal: pigcd = %g is non-positive.\n", s.pigcd);
  }
  // clc / leffCV is raised to a real power, which has no real result for a negative base in
  // general.
  check.Fail(s.clc < 0, "Fatal: Clc = %g is negative.\n", s.clc);
  // Bsim4OverlapCharge divides by this value, so the floor applies whatever paramchk says; 0.005
  // becomes 0.02. The drain's value below gets the same floor.
  if (s.ckappas < 0.02) {
    log.Printf("Warning: ckappas = %g is too small. Set to 0.02\n", s.ckappas);
    s.ckappas = 0.02;
  }
  if (s.ckappad < 0.02) {
    log.Printf("Warning: ckappad = %g is too small. Set to 0.02\n", s.ckappad);
    s.ckappad = 0.02;
  }
  check.Fail(m.vtss < 0, "Fatal: Vtss = %g is negative.\n", m.vtss);
  check.Fail(m.vtsd < 0, "Fatal: Vtsd = %g is negative.\n", m.vtsd);
  check.Fail(m.vtssws < 0, "Fatal: Vtssws = %g is negative.\n", m.vtssws);
  check.Fail(m.vtsswd < 0, "Fatal: Vtsswd = %g is negative.\n", m.vtsswd);
  check.Fail(m.vtsswgs < 0, "Fatal: Vtsswgs = %g is negative.\n", m.vtsswgs);
  check.Fail(m.vtsswgd < 0, "Fatal: Vtsswgd = %g is negative.\n", m.vtsswgd);

  // Nothing below is fatal. A model with another paramchk skips the repairs here as well as the
  // warnings, and runs with its values as they are.
  if (m.paramchk == 1) {
    check.Warn(s.leff <= 1e-9, "Warning: Leff = %g <= 1e-9. Recommended Leff >= 1e-8\n", s.leff);
    check.Warn(s.leffCV <= 1e-9, "Warning: Leff for CV = %g <= 1e-9. Recommended LeffCV >=1e-8\n", s.leffCV);
    check.Warn(s.weff <= 1e-9, "Warning: Weff = %g <= 1e-9. Recommended Weff >=1e-7\n", s.weff);
    check.Warn(s.weffCV <= 1e-9, "Warning: Weff for CV = %g <= 1e-9. Recommended WeffCV >= 1e-7\n", s.weffCV);
    check.Warn(m.toxe < 1e-10, "Warning: Toxe = %g is less than 1A. Recommended Toxe >= 5A\n", m.toxe);
    check.Warn(m.toxp < 1e-10, "Warning: Toxp = %g is less than 1A. Recommended Toxp >= 5A\n", m.toxp);
    check.Warn(m.toxm < 1e-10, "Warning: Toxm = %g is less than 1A. Recommended Toxm >= 5A\n", m.toxm);
    if (s.ndep <= 1e12) {
      log.Printf("Warning: Ndep = %g may be too small.\n", s.ndep);
    } else if (s.ndep >= 1e21) {
      log.Printf("Warning: Ndep = %g may be too large.\n", s.ndep);
    }
    if (s.nsub <= 1e14) {
      log.Printf("Warning: Nsub = %g may be too small.\n", s.nsub);
    } else if (s.nsub >= 1e21) {
      log.Printf("Warning: Nsub = %g may be too large.\n", s.nsub);
    }
    // Zero is left out of the warning, since it is how a BSIM4 card does without gate depletion.
    check.Warn(s.ngate > 0 && s.ngate <= 1e18, "Warning: Ngate = %g is less than 1.E18cm^-3.\n", s.ngate);
    check.Warn(s.dvt0 < 0, "Warning: Dvt0 = %g is negative.\n", s.dvt0);
    // True when w0 + weff is within 1e-9 of zero: a sum of 5e-10 gives 20, which is over the limit
    // of 10.
    check.Warn(std::abs(1e-8 / (s.w0 + s.weff)) > 10, "Warning: (W0 + Weff) may be too small.\n");
    check.Warn(s.nfactor < 0, "Warning: Nfactor = %g is negative.\n", s.nfactor);
    check.Warn(s.cdsc < 0, "Warning: Cdsc = %g is negative.\n", s.cdsc);
    check.Warn(s.cdscd < 0, "Warning: Cdscd = %g is negative.\n", s.cdscd);
    check.Warn(b4.eta0 < 0, "Warning: Eta0 = %g is negative.\n", b4.eta0);
    check.Warn(std::abs(1e-8 / (s.b1 + s.weff)) > 10, "Warning: (B1 + Weff) may be too small.\n");
    // Keeps a2 between 0.01 and 1. Above 1, a1 goes to zero as well, because BSIM4 adds a1 times
    // the gate overdrive to a2 and a positive a1 would carry the sum past 1 again. A card with a2
    // = 1.3 ends with a2 = 1 and a1 = 0.
    if (s.a2 < 0.01) {
      log.Printf("Warning: A2 = %g is too small. Set to 0.01.\n", s.a2);
      s.a2 = 0.01;
    } else if (s.a2 > 1) {
      log.Printf("Warning: A2 = %g is larger than 1.  Setting A2 1 and A1 to 0.\n", s.a2);
      s.a2 = 1;
      s.a1 = 0;
    }
    if (s.prwg < 0) {
      log.Printf("Warning: Prwg = %g was negative. Setting to zero.\n", s.prwg);
      s.prwg = 0;
    }
    // rds0 was already derived from rdsw, so clearing rdsw alone would leave the old resistance in
    // use. The second branch covers a valid rdsw whose temperature-adjusted value has turned
    // negative.
    if (s.rdsw < 0) {
      log.Printf("Warning: Rdsw = %g was negative. Setting to zero.\n", s.rdsw);
      s.rdsw = 0;
      s.rds0 = 0;
    } else if (s.rds0 < 0) {
      log.Printf("Warning: Rds at current temperature = %g was negative. Setting to zero.\n", s.rds0);
      s.rds0 = 0;
    }
    if (s.rdswmin < 0) {
      log.Printf("Warning: Rdswmin at current temperature = %g was negative. Setting to zero.\n", s.rdswmin);
      s.rdswmin = 0;
    }
    check.Warn(s.pscbe2 <= 0, "Warning: Pscbe2 = %g is not positive.\n", s.pscbe2);
    check.Warn(s.vsattemp < 1e3, "Warning: Vsat at current temperature = %g may be too small.\n", s.vsattemp);
    check.Warn(m.lambdaGiven && s.lambda > 0 && s.lambda > 1e-9, "Warning: Lambda = %g may be too large.\n", s.lambda);
    // The unbinned vtl of the card decides whether these tests apply, while the warning judges the
    // binned value of this size.
    if (m.vtlGiven && m.card.base.vtl > 0) {
      check.Warn(s.vtl < 6e4, "Warning: Thermal velocity vtl = %g may be too small.\n", s.vtl);
      if (s.xn < 3) {
        log.Printf("Warning: back scattering coeff xn = %g was too small.  Setting to 3.\n", s.xn);
        s.xn = 3;
      }
      // Clears the length in the size set only; the model keeps its negative value, so other sizes
      // take this path too.
      if (m.lc < 0) s.lc = 0;
    }
    check.Warn(s.pdiblc1 < 0, "Warning: Pdibl1 = %g is negative.\n", s.pdiblc1);
    check.Warn(s.pdiblc2 < 0, "Warning: Pdibl2 = %g is negative.\n", s.pdiblc2);
    check.Warn(stressed && m.lodk2 <= 0, "Warning: LODK2 = %g is not positive.\n", m.lodk2);
    check.Warn(stressed && m.lodeta0 <= 0, "Warning: LODETA0 = %g is not positive.\n", m.lodeta0);
    check.Warn(b4.rgate == 1 && m.rshg <= 0, "Warning: rshg should be positive for rgateMod = 1.\n");
    if (b4.rgate == 2) {
      check.Warn(m.rshg <= 0, "Warning: rshg <= 0. for rgateMod = 2.\n");
      // Tested only with a positive rshg, so that one device gets at most one of the two messages;
      // rgate = 3 follows the same pattern.
      check.Warn(m.rshg > 0 && s.xrcrg1 <= 0, "Warning: xrcrg1 <= 0. for rgateMod = 2.\n");
    }
    if (b4.rgate == 3) {
      check.Warn(m.rshg <= 0, "Warning: rshg should be positive for rgateMod = 3.\n");
      check.Warn(m.rshg > 0 && s.xrcrg1 <= 0, "Warning: xrcrg1 should be positive for rgateMod = 3.\n");
    }
    // Values outside 5 to 25 are logged but kept. moin divides in the surface-potential term of
    // Bsim4EvaluateCharges, so a small one enlarges that term.
    if (s.moin < 5) {
      log.Printf("Warning: Moin = %g is too small.\n", s.moin);
    } else if (s.moin > 25) {
      log.Printf("Warning: Moin = %g is too large.\n", s.moin);
    }
    // acde scales the exponent of the accumulation-layer thickness in Bsim4EvaluateCharges.
    if (m.capmod == 2) {
      if (s.acde < 0.1) {
        log.Printf("Warning:  Acde = %g is too small.\n", s.acde);
      } else if (s.acde > 1.6) {
        log.Printf("Warning:  Acde = %g is too large.\n", s.acde);
      }
    }
    // The temperature step has computed with 0 already for these.
    for (const auto& [value, message] : {std::pair{&m.cgdo, "Warning: cgdo = %g was negative. Setting to zero.\n"},
                                         std::pair{&m.cgso, "Warning: cgso = %g was negative. Setting to zero.\n"},
                                         std::pair{&m.cgbo, "Warning: cgbo = %g was negative. Setting to zero.\n"}}) {
      // value points into the model, so the zero holds for all its instances and the next one
      // checked finds nothing to report.
      if (*value < 0) {
        log.Printf(message, *value);
        *value = 0;
      }
    }
    // These four belong to the thermal noise model that tnoimod = 1 selects; with another setting
    // they stay as given.
    if (m.tnoimod == 1) {
      for (const auto& [value, message] :
           {std::pair{&m.tnoia, "Warning: tnoia = %g was negative. Setting to zero.\n"},
            std::pair{&m.tnoib, "Warning: tnoib = %g was negative. Setting to zero.\n"},
            std::pair{&m.rnoia, "Warning: rnoia = %g was negative. Setting to zero.\n"},
            std::pair{&m.rnoib, "Warning: rnoib = %g was negative. Setting to zero.\n"}}) {
        if (*value < 0) {
          log.Printf(message, *value);
          *value = 0;
        }
      }
    }
    check.Warn(m.njs < 0, "Warning: Njs = %g is negative.\n", m.njs);
    check.Warn(m.njd < 0, "Warning: Njd = %g is negative.\n", m.njd);
    const Real temp = circuit.temperature;
    check.Warn(m.njtsstemp < 0, "Warning: Njts = %g is negative at temperature = %g.\n", m.njtsstemp, temp);
    check.Warn(m.njtsswstemp < 0, "Warning: Njtssw = %g is negative at temperature = %g.\n", m.njtsswstemp, temp);
    check.Warn(m.njtsswgstemp < 0, "Warning: Njtsswg = %g is negative at temperature = %g.\n", m.njtsswgstemp, temp);
    // An omitted drain value takes the source's in BSIM4, which the lines above have already
    // reported, so the drain's counts only if the card gave it.
    check.Warn(m.Given(B4::njtsd) && m.njtsdtemp < 0, "Warning: Njtsd = %g is negative at temperature = %g.\n",
               m.njtsdtemp, temp);
    check.Warn(m.Given(B4::njtsswd) && m.njtsswdtemp < 0, "Warning: Njtsswd = %g is negative at temperature = %g.\n",
               m.njtsswdtemp, temp);
    check.Warn(m.Given(B4::njtsswgd) && m.njtsswgdtemp < 0, "Warning: Njtsswgd = %g is negative at temperature = %g.\n",
               m.njtsswgdtemp, temp);
    if (m.ntnoi < 0) {
      log.Printf("Warning: ntnoi = %g was negative. Setting to zero.\n", m.ntnoi);
      m.ntnoi = 0;
    }
    // Pairs a model field with its message, so that one loop can test and repair all six grading
    // coefficients through member pointers.
    struct Grading {
      Real Bsim4Model::*value;
      const char* message;
    };
    using M = Bsim4Model;
    for (const Grading g : {Grading{&M::mjs, "Warning: MJS = %g was too big. Setting to 0.99.\n"},
                            Grading{&M::mjsws, "Warning: MJSWS = %g was too big. Setting to 0.99.\n"},
                            Grading{&M::mjswgs, "Warning: MJSWGS = %g was too big. Setting to 0.99.\n"},
                            Grading{&M::mjd, "Warning: MJD = %g was too big. Setting to 0.99.\n"},
                            Grading{&M::mjswd, "Warning: MJSWD = %g was too big. Setting to 0.99.\n"},
                            Grading{&M::mjswgd, "Warning: MJSWGD = %g was too big. Setting to 0.99.\n"}}) {
      // The junction charge divides by one minus the coefficient; the cap of 0.99 keeps that
      // divisor at 0.01 or more, where 1 would make it zero.
      if (m.*g.value >= 0.99) {
        log.Printf(g.message, m.*g.value);
        m.*g.value = 0.99;
      }
    }
    if (m.wpemod == 1) {
      if (m.scref <= 0) {
        log.Printf("Warning: SCREF = %g was not positive. Setting to 1e-6.\n", m.scref);
        m.scref = 1e-6;
      }
      for (const auto& [value, message] : {std::pair{&b4.sca, "Warning: SCA = %g was negative. Setting to 0.\n"},
                                           std::pair{&b4.scb, "Warning: SCB = %g was negative. Setting to 0.\n"},
                                           std::pair{&b4.scc, "Warning: SCC = %g was negative. Setting to 0.\n"},
                                           std::pair{&b4.sc, "Warning: SC = %g was negative. Setting to 0.\n"}}) {
        // These optionals may be empty, so the first test must come before the value is read. An
        // empty one stays empty; -0.1 becomes 0.
        if (*value && **value < 0) {
          log.Printf(message, **value);
          *value = 0;
        }
      }
    }
  }
  // Warnings and repairs do not set this; only a failed fatal test does, and the caller has to act
  // on it.
  return check.fatal;
}

}  // namespace orvane::ORVANE_PRECISION
