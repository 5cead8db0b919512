// The diffusion layout of a multi-finger device: how many source and drain diffusions it has, their perimeters and
// areas, and their resistances.
#include "engine/models/bsim4/bsim4.h"

namespace orvane::ORVANE_PRECISION {

Bsim4FingerCounts Bsim4FingerSplit(Real nf, int minSide) {
  Bsim4FingerCounts counts;
  const auto whole = static_cast<long long>(nf);
  if (whole % 2 != 0) {
    counts.nuEndD = counts.nuEndS = 1;
    counts.nuIntD = counts.nuIntS = 2 * Max((nf - 1) / 2, 0);
  } else if (minSide == 1) {  // The drain has the fewer diffusions.
    counts.nuEndD = 2;
    counts.nuIntD = 2 * Max(nf / 2 - 1, 0);
    counts.nuEndS = 0;
    counts.nuIntS = nf;
  } else {
    counts.nuEndD = 0;
    counts.nuIntD = nf;
    counts.nuEndS = 2;
    counts.nuIntS = 2 * Max(nf / 2 - 1, 0);
  }
  return counts;
}

bool Bsim4PerimeterArea(Real nf, int geomod, int minSide, Real weffcj, Real dmcg, Real dmci, Real dmdg,
                        Bsim4Diffusions& out, RunLog& log) {
  Bsim4FingerCounts counts;
  if (geomod < 9) counts = Bsim4FingerSplit(nf, minSide);
  const Real t0 = dmcg + dmci;
  // Isolated, shared and merged diffusions.
  const Real pIso = t0 + t0 + weffcj, pSha = dmcg + dmcg, pMer = dmdg + dmdg;
  const Real aIso = t0 * weffcj, aSha = dmcg * weffcj, aMer = dmdg * weffcj;
  enum { kIso, kSha, kMer };
  constexpr int kEnds[9][2] = {{kIso, kIso}, {kIso, kSha}, {kSha, kIso}, {kSha, kSha}, {kIso, kMer},
                               {kSha, kMer}, {kMer, kIso}, {kMer, kSha}, {kMer, kMer}};
  const Real perimeter[] = {pIso, pSha, pMer}, area[] = {aIso, aSha, aMer};
  if (geomod >= 0 && geomod < 9) {
    const int source = kEnds[geomod][0], drain = kEnds[geomod][1];
    out.ps = counts.nuEndS * perimeter[source] + counts.nuIntS * pSha;
    out.pd = counts.nuEndD * perimeter[drain] + counts.nuIntD * pSha;
    out.as = counts.nuEndS * area[source] + counts.nuIntS * aSha;
    out.ad = counts.nuEndD * area[drain] + counts.nuIntD * aSha;
    return true;
  }
  switch (geomod) {
    case 9:  // Even finger counts with one isolated end, on the source side
      out.ps = pIso + (nf - 1) * pSha;
      out.pd = nf * pSha;
      out.as = aIso + (nf - 1) * aSha;
      out.ad = nf * aSha;
      return true;
    case 10:  // or on the drain side.
      out.ps = nf * pSha;
      out.pd = pIso + (nf - 1) * pSha;
      out.as = nf * aSha;
      out.ad = aIso + (nf - 1) * aSha;
      return true;
    default:
      log.Printf("Warning: Specified GEO = %d not matched\n", geomod);
      // No layout: no diffusion, rather than values left over from somewhere else.
      out = {};
      return false;
  }
}

namespace {

// The resistance of a contact end of `nuEnd` diffusions. Ends with the contact along the width, or across it.
Real EndResistance(Real weffcj, Real rsh, Real dmcg, Real lateral, Real lateralFactor, Real nuEnd, int rgeomod,
                   int side, const char* zeroMessage, RunLog& log) {
  const bool alongWidth = side == 1 ? (rgeomod == 1 || rgeomod == 2 || rgeomod == 5)
                                    : (rgeomod == 1 || rgeomod == 3 || rgeomod == 7);
  const bool acrossWidth = side == 1 ? (rgeomod == 3 || rgeomod == 4 || rgeomod == 6)
                                     : (rgeomod == 2 || rgeomod == 4 || rgeomod == 8);
  if (alongWidth) return nuEnd == 0 ? 0 : rsh * dmcg / (weffcj * nuEnd);
  if (acrossWidth) {
    if (lateral == 0) {
      log.Printf("%s", zeroMessage);
      return 0;  // Rather than dividing by zero.
    }
    return nuEnd == 0 ? 0 : rsh * weffcj / (lateralFactor * nuEnd * lateral);
  }
  log.Printf("Warning: Specified RGEO = %d not matched\n", rgeomod);
  return 0;
}

}  // namespace

Real Bsim4EndResistanceIso(Real weffcj, Real rsh, Real dmcg, Real dmci, Real, Real nuEnd, int rgeomod, int side,
                           RunLog& log) {
  return EndResistance(weffcj, rsh, dmcg, dmcg + dmci, 3, nuEnd, rgeomod, side,
                       "(DMCG + DMCI) can not be equal to zero\n", log);
}

Real Bsim4EndResistanceSha(Real weffcj, Real rsh, Real dmcg, Real, Real, Real nuEnd, int rgeomod, int side,
                           RunLog& log) {
  return EndResistance(weffcj, rsh, dmcg, dmcg, 6, nuEnd, rgeomod, side, "DMCG can not be equal to zero\n", log);
}

Real Bsim4RdseffGeo(Real nf, int geomod, int rgeomod, int minSide, Real weffcj, Real rsh, Real dmcg, Real dmci,
                    Real dmdg, int side, RunLog& log) {
  Bsim4FingerCounts counts;
  if (geomod < 9) counts = Bsim4FingerSplit(nf, minSide);
  const bool source = side == 1;
  const Real nuInt = source ? counts.nuIntS : counts.nuIntD;
  const Real nuEnd = source ? counts.nuEndS : counts.nuEndD;
  Real interior = nuInt == 0 ? 0 : rsh * dmcg / (weffcj * nuInt);
  Real end = 0;
  const auto iso = [&] { return Bsim4EndResistanceIso(weffcj, rsh, dmcg, dmci, dmdg, nuEnd, rgeomod, side, log); };
  const auto sha = [&] { return Bsim4EndResistanceSha(weffcj, rsh, dmcg, dmci, dmdg, nuEnd, rgeomod, side, log); };
  const auto merged = [&] { return rsh * dmdg / weffcj; };
  enum { kIso, kSha, kMer };
  constexpr int kEnds[9][2] = {{kIso, kIso}, {kIso, kSha}, {kSha, kIso}, {kSha, kSha}, {kIso, kMer},
                               {kSha, kMer}, {kMer, kIso}, {kMer, kSha}, {kMer, kMer}};
  if (geomod >= 0 && geomod < 9) {
    switch (kEnds[geomod][source ? 0 : 1]) {
      case kIso: end = iso(); break;
      case kSha: end = sha(); break;
      default: end = merged(); break;
    }
  } else if (geomod == 9 || geomod == 10) {
    // Wide contacts on every diffusion; the isolated end lies on the source side with 9, on the drain side with 10.
    // Unsure: the half-width end and the nf - 2 interior count are as we read the layout rules of the model.
    const bool isolatedSide = (geomod == 9) == source;
    if (isolatedSide) {
      end = 0.5 * rsh * dmcg / weffcj;
      interior = nf == 2 ? 0 : rsh * dmcg / (weffcj * (nf - 2));
    } else {
      end = 0;
      interior = rsh * dmcg / (weffcj * nf);
    }
  } else {
    log.Printf("Warning: Specified GEO = %d not matched\n", geomod);
    interior = end = 0;
  }
  Real total;
  if (interior > 0 && end > 0) {
    total = interior * end / (interior + end);
  } else if (interior > 0) {
    total = interior;
  } else {
    total = end;
  }
  if (total == 0) log.Printf("Warning: Zero resistance returned from RdseffGeo\n");
  return total;
}

Real Bsim4ForwardLimitVoltage(Real nvtm, Real ijth, Real isb, Real xExpBV) {
  const Real tb = ijth / isb + 1 - xExpBV;
  return nvtm * std::log(0.5 * (tb + std::sqrt(tb * tb + 4 * xExpBV)));
}

}  // namespace orvane::ORVANE_PRECISION
