/*
 * Turns settings and option cards into the RunOptions of a run. DefaultOptions copies the settings
 * first, then ReadRunOptions applies the cards in order, so that the last card for a member wins.
 * Numeric options and flags go through kNumericOptions and SetNumericOption, which checks the
 * value and stores it through a member pointer; options that take a word have branches of their
 * own. Two members are limited after the last card instead of being refused.
 */
#include "engine/run/run_options.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/common/fatal_error.h"
#include "engine/common/run_log.h"
#include "engine/netlist/netlist.h"
#include "foundation/text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// The values that an option accepts. Even kAny refuses a NaN.
enum Range { kAny, kNotNegative, kPositive, kAboveAbsoluteZero };

// Ties an option's name to the member it sets. The type held by the variant decides how
// SetNumericOption converts the number, so a new option needs only a row in the table.
struct NumericOption {
  std::string_view name;
  std::variant<double RunOptions::*, int RunOptions::*, bool RunOptions::*> member;
  // Rows that name no range refuse negative values but accept zero.
  Range range = kNotNegative;
};

// Names are compared exactly as the card gives them, so they must be written here in the card's
// form. "srcsteps" and "itl6" set the same member, and the later card wins. The options "zcrit"
// and "subs" accept any number here because ReadRunOptions limits them afterwards.
constexpr NumericOption kNumericOptions[] = {
    {"reltol", &RunOptions::reltol, kPositive},
    {"abstol", &RunOptions::abstol},
    {"vntol", &RunOptions::vntol},
    {"chgtol", &RunOptions::chgtol},
    {"trtol", &RunOptions::trtol, kPositive},
    {"sstol", &RunOptions::sstol},
    {"pivtol", &RunOptions::pivtol},
    {"pivrel", &RunOptions::pivrel},
    {"temp", &RunOptions::temp, kAboveAbsoluteZero},
    {"tnom", &RunOptions::tnom, kAboveAbsoluteZero},
    {"itl1", &RunOptions::itl1},
    {"itl2", &RunOptions::itl2},
    {"itl4", &RunOptions::itl4},
    {"noopiter", &RunOptions::noopiter},
    {"gminsteps", &RunOptions::gminsteps},
    {"mindeltagmin", &RunOptions::mindeltagmin},
    {"srcsteps", &RunOptions::srcsteps},
    {"itl6", &RunOptions::srcsteps},
    {"srcstepmethod", &RunOptions::srcstepmethod},
    {"ptrantau", &RunOptions::ptrantau},
    {"topologycheck", &RunOptions::topologycheck},
    {"debugop", &RunOptions::debugop},
    {"maxord", &RunOptions::maxord, kPositive},
    {"maxstep", &RunOptions::maxstep},
    {"minbreak", &RunOptions::minbreak},
    {"gmin", &RunOptions::gmin},
    {"gmax", &RunOptions::gmax, kPositive},
    {"zcrit", &RunOptions::zcrit, kAny},
    {"gfarad", &RunOptions::gfarad, kAny},
    {"defl", &RunOptions::defl},
    {"defw", &RunOptions::defw},
    {"defad", &RunOptions::defad},
    {"defas", &RunOptions::defas},
    {"thevlim", &RunOptions::thevlim},
    {"floatthevlim", &RunOptions::floatthevlim},
    {"stepslewrate", &RunOptions::stepslewrate, kPositive},
    {"optimize", &RunOptions::optimize},
    {"subs", &RunOptions::subs, kAny},
    {"bypass", &RunOptions::bypass},
    {"gmincurrents", &RunOptions::gmincurrents},
    {"flagloads", &RunOptions::flagloads},
    {"dampinductors", &RunOptions::dampinductors},
    {"thev_induc", &RunOptions::thevInduc},
    {"noachack", &RunOptions::noachack},
    {"trytocompact", &RunOptions::trytocompact},
    {"plotwinsize", &RunOptions::plotwinsize},
    {"plotreltol", &RunOptions::plotreltol},
    {"plotvntol", &RunOptions::plotvntol},
    {"plotabstol", &RunOptions::plotabstol},
    {"printstep", &RunOptions::printstep, kPositive},
    {"numdgt", &RunOptions::numdgt},
    {"nomarch", &RunOptions::nomarch},
    {"baudrate", &RunOptions::baudrate},
    {"delay", &RunOptions::delay, kAny},
    {"measdgt", &RunOptions::measdgt},
    {"fastaccess", &RunOptions::fastaccess},
    {"fravref", &RunOptions::fravref, kAny},
    {"oversample", &RunOptions::oversample, kPositive},
    {"frasamples", &RunOptions::frasamples, kPositive},
    {"fraspan", &RunOptions::fraspan, kPositive},
    {"fralevel", &RunOptions::fralevel, kPositive},
};

// A NaN fails the three comparisons by itself, and the last line catches it for kAny. Infinity
// passes as a positive number. The temperature limit is itself excluded: -273.15 is refused and
// -273.1 accepted.
bool InRange(double value, Range range) {
  switch (range) {
    case kNotNegative: return value >= 0;
    case kPositive: return value > 0;
    case kAboveAbsoluteZero: return value > -273.15;
    case kAny: break;
  }
  return !std::isnan(value);
}

void SetNumericOption(RunOptions& options, const NumericOption& option, const OptionSetting& card) {
  const auto* flag = std::get_if<bool RunOptions::*>(&option.member);
  // A flag named without a value is switched on. A flag with text that is no number goes on to the
  // error below.
  if (flag && card.text.empty() && !card.value) {
    // The first star reads the member pointer out of the variant, and ".*" applies it to the
    // options.
    options.** flag = true;
    return;
  }
  if (!card.value) FatalError("Option %s needs a number, not \"%s\".", card.name, card.text);
  const double value = *card.value;
  // The range is checked before any conversion, so an integer option is judged by the number as
  // written.
  if (!InRange(value, option.range)) FatalError("Option %s can not be %g.", card.name, value);

  if (flag) {
    options.** flag = value != 0;
  } else if (const auto* integer = std::get_if<int RunOptions::*>(&option.member)) {
    // Converting a double beyond the range of int is undefined, so the value is limited first:
    // 1e12 becomes 1000000000. The cast drops the fraction, so 2.9 becomes 2.
    options.** integer = static_cast<int>(std::clamp(value, -1e9, 1e9));
  } else {
    options.*std::get<double RunOptions::*>(option.member) = value;
  }
}

// Expects lower case, which the caller provides. There is no return at the end because FatalError
// does not come back.
IntegrationMethod ParseMethod(const std::string& word) {
  if (word == "trap" || word == "trapezoidal") return IntegrationMethod::kTrapezoidal;
  if (word == "modtrap") return IntegrationMethod::kModifiedTrap;
  if (word == "gear") return IntegrationMethod::kGear;
  FatalError("Unknown integration method \"%s\", should be one of \"trap\", \"modtrap\", or \"Gear\".", word);
}

// Gives back the word itself; it is turned into a ComplexFormat when the measurements are made.
std::string ParseComplexFormat(const std::string& word) {
  if (word == "polar" || word == "cartesian" || word == "bode") return word;
  FatalError("Unknown complex number format, should be one of \"polar\", \"Cartesian\", or \"Bode\".");
}

// Settings other than Gear and trapezoidal come out as the modified trapezoidal method.
IntegrationMethod MethodOf(DefaultMethod method) {
  if (method == DefaultMethod::kGear) return IntegrationMethod::kGear;
  return method == DefaultMethod::kTrapezoidal ? IntegrationMethod::kTrapezoidal : IntegrationMethod::kModifiedTrap;
}

// Members not assigned here, such as pivtol and maxord, keep the initial values from the
// declaration of RunOptions.
RunOptions DefaultOptions(const Settings& settings) {
  RunOptions options;
  options.reltol = settings.defaultReltol;
  options.abstol = settings.defaultAbstol;
  options.vntol = settings.defaultVntol;
  options.chgtol = settings.defaultChgtol;
  options.trtol = settings.defaultTrtol;
  options.sstol = settings.defaultSstol;
  options.noopiter = settings.defaultNoopiter;
  // Zero replaces the initial 10 steps, but a "gminsteps" card is applied later and can set a
  // number again.
  if (settings.skipGminStepping) options.gminsteps = 0;
  options.mindeltagmin = settings.defaultMinDeltaGmin;
  options.method = MethodOf(settings.defaultMethod);
  options.gmin = settings.defaultGmin;
  options.bypass = settings.tskBypass;
  options.gmincurrents = settings.defaultGminCurrents;
  options.dampinductors = settings.minInductorDamping;
  options.thevInduc = settings.defaultThevInduc;
  options.plotwinsize = settings.defaultPlotWinSize;
  options.plotreltol = settings.defaultPlotRelTol;
  options.plotvntol = settings.defaultPlotVnTol;
  options.plotabstol = settings.defaultPlotAbsTol;
  return options;
}

}  // namespace

// The words are among those that ParseMethod accepts, so a name written here can be read back as
// the same method.
const char* MethodName(IntegrationMethod method) {
  if (method == IntegrationMethod::kGear) return "gear";
  return method == IntegrationMethod::kTrapezoidal ? "trap" : "modtrap";
}

RunOptions ReadRunOptions(const Settings& settings, std::span<const OptionSetting> cards, RunLog& log) {
  RunOptions options = DefaultOptions(settings);
  for (const OptionSetting& card : cards) {
    // The search returns the end of the table when the name is not there, so the pointer may be
    // followed only after the test below.
    const auto* numeric = std::ranges::find(kNumericOptions, card.name, &NumericOption::name);
    if (numeric != std::end(kNumericOptions)) {
      SetNumericOption(options, *numeric, card);
    } else if (card.name == "method") {
      options.method = ParseMethod(ToLower(card.text));
    } else if (card.name == "frain" || card.name == "fraout") {
      (card.name == "frain" ? options.frain : options.fraout) = ToLower(card.text);
    } else if (card.name == "meascplxfmt") {
      options.meascplxfmt = ParseComplexFormat(ToLower(card.text));
    } else {
      log.Printf("Ignoring unknown option \"%s\"\n", card.name);
    }
  }
  // Done after the loop, so that the limits hold wherever the values came from. A zcrit of 0
  // becomes 0.001, and a subs of 5 becomes 2.
  options.zcrit = std::max(options.zcrit, 0.001);
  options.subs = std::clamp(options.subs, 0, 2);
  return options;
}

}  // namespace orvane
