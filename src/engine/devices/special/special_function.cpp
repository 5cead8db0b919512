// The types and parameters of the special-function devices, and their descriptor.
#include <cmath>
#include <numbers>

#include "engine/devices/special/special_function.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kTwoPi = 2 * std::numbers::pi_v<Real>;

// A name leads to one bit, but a bit need not lead back to one name: "buf" and "or" share kOr, so
// a buffer is evaluated as an or gate.
struct TypeName {
  std::string_view name;
  unsigned bit;
};

// The names of the controllers are our own; the libraries of parts use them.
constexpr TypeName kTypeNames[] = {
    {"cyclec", kCycle},
    {"and", kAnd},
    {"or", kOr},
    {"buf", kOr},
    {"schmitt", kSchmitt},
    {"xor", kXor},
    {"srflop", kSrFlop},
    {"dflop", kDFlop},
    {"amp", kAmp},
    {"ota", kOta},
    {"varistor", kVaristor},
    {"switchyard", kSwitchyard},
    {"modulator", kModulator},
    {"dac5", kDac5},
    {"counter", kCounter},
    {"samplehold", kSampleHold},
    {"phasedet", kPhaseDetector},
    {"spidac", kSpiDac},
    {"smbusdac", kSmbusDac},
    {"timer", kTimer},
    {"oscctl", kOscillator},
};

using I = SpecialFunctionInstance;

// The sign on the card is dropped and the one of the template argument applied, so later code can
// rely on it: idischarge = 2m and idischarge = -2m both store -0.002, and icharge stores 0.002 for
// either.
template <std::optional<Real> I::*member, int sign>
bool SetMagnitude(I& instance, ParamValue& value, RunLog&) {
  instance.*member = sign * std::abs(value.real);
  return true;
}

// The card gives a frequency in cycles per second and the member holds it in radians per second:
// 1000 becomes about 6283.2. Code that reads mark or space must not apply the factor again.
template <std::optional<Real> I::*member>
bool SetAngular(I& instance, ParamValue& value, RunLog&) {
  instance.*member = value.real * kTwoPi;
  return true;
}

bool SetTable(I& instance, ParamValue& value, RunLog&) {
  // An empty list must stop here, because an empty table means elsewhere that none was given, and
  // the input would then silently follow its formula without a table.
  if (value.reals.empty()) FatalError("%s: Missing look-up table data.", instance.DisplayName());
  // The values stay one flat list of x and y in turn; the input reading takes the first element as
  // the lowest x and the last but one as the highest. Assigning replaces an earlier table instead
  // of extending it.
  instance.table.assign(value.reals.begin(), value.reals.end());
  return true;
}

// Some members have two names, such as rout and roff, isource and isrc, or clkoffset and slope,
// and both write the same place. Rows with a setter change or check the value on its way in; the
// others bind the member directly. Most numbers land in optionals, which lets the code tell a
// parameter left out from one given as 0.
const ParamTable<I> kSpecialFunctionParams = {
    {"ref", &I::ref},
    {"rout", &I::rout},
    {"roff", &I::rout},
    {"cout", &I::cout},
    {"rlow", &I::rlow},
    {"rhigh", &I::rhigh},
    {"iout", &I::iout},
    {"isink", &I::isink},
    {"idischarge", ParamType::kReal, SetMagnitude<&I::idischarge, -1>},
    {"icharge", ParamType::kReal, SetMagnitude<&I::icharge, 1>},
    {"isource", &I::isource},
    {"isrc", &I::isource},
    {"g", &I::g},
    {"vlow", &I::vlow},
    {"vhigh", &I::vhigh},
    {"tau", &I::tau},
    {"trise", &I::trise},
    {"tfall", &I::tfall},
    {"gbw", &I::gbw},
    {"avol", &I::avol},
    {"ic", &I::ic},
    {"minon", &I::minon},
    {"minoff", &I::minoff},
    {"maxon", &I::maxon},
    {"td", &I::td},
    {"vt", &I::vt},
    {"vh", &I::vh},
    {"vtcap", &I::vtcap},
    {"vhcap", &I::vhcap},
    {"rclamp", &I::rclamp},
    {"reciprocal", &I::reciprocal},
    {"invburst", &I::invburst},
    {"nobreak", &I::nobreak},
    {"areset", &I::areset},
    {"invgo", &I::invgo},
    {"linear", &I::linear},
    {"asym", &I::asym},
    {"vtgo", &I::vtgo},
    {"vhgo", &I::vhgo},
    {"vextres", &I::vextres},
    {"ttol", &I::ttol},
    {"duty", &I::duty},
    {"table", ParamType::kRealVector, SetTable},
    {"tbl", ParamType::kRealVector, SetTable},
    {"mark", ParamType::kReal, SetAngular<&I::mark>},
    {"space", ParamType::kReal, SetAngular<&I::space>},
    {"tripdt", &I::tripdt},
    {"cycles", &I::cyclesExpr},
    {"offset", &I::offsetExpr},
    {"clkoffset", &I::clkoffsetExpr},
    {"slope", &I::clkoffsetExpr},
    {"pseudo", &I::pseudo},
    {"verr", &I::verrExpr},
    {"freqmult", &I::freqmultExpr},
    {"crowbar", &I::crowbarExpr},
    {"foldback", &I::foldbackExpr},
    {"vtcrow", &I::vtcrow},
    {"vhcrow", &I::vhcrow},
    {"ioffset", &I::ioffset},
    {"rmux", &I::rmux},
    {"powerup", &I::powerupExpr},
    {"ibuck", &I::ibuckExpr},
    {"fullduty", &I::fullduty},
    {"eaclk", &I::eaclk},
    {"burst", &I::burst},
    {"ierr", &I::ierr},
    {"en", &I::enExpr},
    {"in", &I::inExpr},
    {"enk", &I::enk},
    {"ink", &I::ink},
    {"incm", &I::incmExpr},
    {"incmk", &I::incmk},
    {"forceon", &I::forceon},
    {"div1clk", &I::div1clk},
};

}  // namespace

// The match is exact, including case. 0 can stand for an unknown name because every type has a bit
// of its own that is not zero.
unsigned SpecialFunctionTypeBit(std::string_view name) {
  for (const TypeName& row : kTypeNames) {
    if (row.name == name) return row.bit;
  }
  return 0;
}


// These declarations must stay between the two unnamed namespaces. Inside one they would declare
// new functions local to this file, and the descriptor would no longer refer to the external
// definitions.
Real SpecialFunctionCurrentI7(const I& a, const SimCircuit& circuit);
Real SpecialFunctionCurrentI6(const I& a, const SimCircuit& circuit);
Real SpecialFunctionCurrentI2(const I& a, const SimCircuit& circuit);
Real SpecialFunctionCurrentI1(const I& a, const SimCircuit& circuit);
Real SpecialFunctionCurrentI8(const I& a, const SimCircuit& circuit);
Complex SpecialFunctionAcCurrentI7(const I& a, const SimCircuit& circuit);
Complex SpecialFunctionAcCurrentI6(const I& a, const SimCircuit& circuit);
Complex SpecialFunctionAcCurrentI8(const I& a, const SimCircuit& circuit);

namespace {

// The currents into terminals 8, 7, 6, 2 and 1.
constexpr TerminalCurrentTerm kSpecialFunctionCurrents[] = {{7, 0, 1}, {6, 1, 1}, {5, 2, 1}, {1, 3, 1}, {0, 4, 1}};

// On the cards of a netlist: the controllers come only from the libraries of parts.
bool HasCardType(std::string_view name) {
  const unsigned type = SpecialFunctionTypeBit(name);
  // The unknown name has to be excluded first, as 0 would also pass the mask test. "and" gives
  // 0x1, which has nothing in common with the mask 0x1900, and is accepted; "timer" gives 0x100
  // and is refused.
  return type != 0 && (type & kControllers) == 0;
}

}  // namespace

// The second number in each row of kSpecialFunctionCurrents matches the position of its probe
// here, I8 being 0 and I1 being 4, so the two lists must be reordered together. Dissipation has no
// entry for I8, since voltages are taken against terminal 8 and its term would be zero.
DeviceType SpecialFunctionType() {
  return {
      .kind = DeviceKind::kSpecialFunction,
      .makeList = SpecialFunctionModels::Make,
      .instanceParams = kSpecialFunctionParams + MultiplierParams(),
      .hasBuiltInType = HasCardType,
      .setup = SpecialFunctionSetup,
      .isNonlinear = AlwaysNonlinear,
      .serialLoad = SpecialFunctionReadInputs,
      .load = SpecialFunctionLoad,
      .convergenceTest = SpecialFunctionConvergenceTest,
      .truncError = SpecialFunctionTruncError,
      .accept = SpecialFunctionAccept,
      .acLoad = SpecialFunctionAcLoad,
      .noise = SpecialFunctionNoise,
      .probes =
          {
              {"I8", SpecialFunctionCurrentI8, SpecialFunctionAcCurrentI8, "-", {}},
              {"I7", SpecialFunctionCurrentI7, SpecialFunctionAcCurrentI7, "V7", TerminalVoltage<7, 8>},
              {"I6", SpecialFunctionCurrentI6, SpecialFunctionAcCurrentI6, "V2", TerminalVoltage<6, 8>},
              {"I2", SpecialFunctionCurrentI2, {}, "V1", TerminalVoltage<2, 8>},
              {"I1", SpecialFunctionCurrentI1, {}, "-", TerminalVoltage<1, 8>},
          },
      .terminalCurrents = kSpecialFunctionCurrents,
      .dissipation =
          {
              {SpecialFunctionCurrentI7, TerminalVoltage<7, 8>},
              {SpecialFunctionCurrentI6, TerminalVoltage<6, 8>},
              {SpecialFunctionCurrentI2, TerminalVoltage<2, 8>},
              {SpecialFunctionCurrentI1, TerminalVoltage<1, 8>},
          },
  };
}

}  // namespace orvane::ORVANE_PRECISION
