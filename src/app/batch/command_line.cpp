/*
 * Turns the program's arguments into a CommandLine, and that into a settings path and changed
 * settings. ParseCommandLine walks the arguments once: ReadSwitch handles the switches that take a
 * value and leaves the rest to ReadPlainSwitch, which looks them up in the word tables. Conflicts
 * between switches are settled only after the last argument, so their order does not matter there.
 * Nothing here fails: what is not understood becomes a notice. ApplySwitches works on the parsed
 * result, so it must come after ParseCommandLine.
 */
#include "app/batch/command_line.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "settings/settings_store.h"

namespace orvane {
namespace {

template <class Meaning>
using Word = std::pair<std::string_view, Meaning>;

// Matched in any letter case; the pointer to member says which field ReadPlainSwitch sets.
constexpr Word<bool CommandLine::*> kFlagWords[] = {
    {"-Run", &CommandLine::run},
    {"-big", &CommandLine::big},
    {"-max", &CommandLine::maximized},
    {"-registry", &CommandLine::registry},
    {"-FlashUpdatedExe", &CommandLine::afterUpdate},
    {"-ascii", &CommandLine::ascii},
    {"-IC-CAP", &CommandLine::icCap},
    {"-SOI", &CommandLine::soi},
    {"-Ferrolink", &CommandLine::layoutCrossProbe},
};

// These two count only in exactly this letter case.
constexpr Word<bool CommandLine::*> kExactFlagWords[] = {
    {"-CAD", &CommandLine::cad},
    {"-Lenient", &CommandLine::lenient},
};

// When several are given, the mode that compares greatest wins, so the order of StartMode's values
// is a ranking, while the order of this table means nothing. "-genweb update" arrives as two
// arguments, which ReadSwitch joins with one space.
constexpr Word<StartMode> kModeWords[] = {
    {"-b", StartMode::kBatch},
    {"-sub", StartMode::kSubcircuit},
    {"-encrypt", StartMode::kEncipher},
    {"-FastAccess", StartMode::kFastAccess},
    {"-PCBnetlist", StartMode::kPcbNetlist},
    {"-netlist", StartMode::kNetlist},
    {"-genweb update", StartMode::kReleaseDatabase},
    {"-uninstall", StartMode::kUninstall},
};

constexpr Word<DesignEnvironment> kEnvironmentWords[] = {
    {"-Tarnwell", DesignEnvironment::kProject},
    {"-KVD511", DesignEnvironment::kProject},
    {"-KVD241", DesignEnvironment::kOlder},
};

constexpr Word<LvsFlavour> kLvsWords[] = {
    {"-LVS", LvsFlavour::kDracula},
    {"-ASSURA", LvsFlavour::kAssura},
    {"-ZRT", LvsFlavour::kZrt},
};

// Ignores letter case. Gives a pointer into the table, or null when no word matches.
template <class Meaning, size_t kCount>
const Word<Meaning>* FindWord(const Word<Meaning> (&words)[kCount], std::string_view argument) {
  const auto found = std::ranges::find_if(words, [&](const auto& word) { return EqualsNoCase(word.first, argument); });
  return found == std::end(words) ? nullptr : found;
}

// Takes the word's meaning when it outranks the present choice. False when the argument is none of the words.
template <class Choice, size_t kCount>
bool Choose(const Word<Choice> (&words)[kCount], std::string_view argument, Choice& choice) {
  const Word<Choice>* word = FindWord(words, argument);
  // Taking the maximum makes "-b -netlist" and "-netlist -b" choose the same mode.
  if (word) choice = std::max(choice, word->second);
  return word != nullptr;
}

// Records what was asked for. ParseCommandLine may later drop the flavour or the cross-probing,
// but these notes stay.
void NoteDesignEnvironmentWord(std::string_view argument, CommandLine::Requested& requested) {
  for (const auto& [word, given] : {std::pair{"-LVS", &requested.lvs},
                                    {"-ASSURA", &requested.assura},
                                    {"-ZRT", &requested.zrt},
                                    {"-Ferrolink", &requested.crossProbe},
                                    {"-KVD241", &requested.olderEnvironment}}) {
    if (EqualsNoCase(argument, word)) *given = true;
  }
}

bool ReadPlainSwitch(std::string_view argument, CommandLine& line) {
  NoteDesignEnvironmentWord(argument, line.requested);
  const Word<bool CommandLine::*>* flag = FindWord(kFlagWords, argument);
  // FindWord ignores case, so the second comparison enforces it: "-CAD" sets its flag, while
  // "-cad" is found here, fails the comparison and ends as an unknown switch.
  if (const auto* exact = FindWord(kExactFlagWords, argument); exact && exact->first == argument) flag = exact;
  if (flag) line.*flag->second = true;
  // Accepted without effect, so that they raise no notice about an unknown switch.
  const bool concernsAnotherSystem = EqualsNoCase(argument, "-WINE") || EqualsNoCase(argument, "-NOWINE");
  // No word stands in two of these tables, so stopping at the first match loses nothing.
  return flag || concernsAnotherSystem || Choose(kModeWords, argument, line.mode) ||
         Choose(kEnvironmentWords, argument, line.designEnvironment) || Choose(kLvsWords, argument, line.lvsFlavour);
}

// The argument after a switch, unless it is a switch itself. A negative number is none.
std::string TakeValue(std::span<const std::string>& rest) {
  // After "-spin", "-5" is taken as the value, but "-ascii" is left in place to be read as the
  // next switch, and the value is empty.
  if (rest.empty() || (rest.front().starts_with('-') && !ParseInt64(rest.front()))) return {};
  // The exchange moves `rest` past the value and returns the old span, whose front is that value.
  return std::exchange(rest, rest.subspan(1)).front();
}

void ReadSwitch(const std::string& argument, std::span<const std::string>& rest, CommandLine& line) {
  if (EqualsNoCase(argument, "-ini")) {
    // Even an empty value sets the path, which lets SettingsPathFor tell a bare "-ini" from none
    // at all.
    line.iniPath = TakeValue(rest);
  } else if (EqualsNoCase(argument, "-ParseOnly")) {
    line.parseOnlyPath = TakeValue(rest);
  } else if (EqualsNoCase(argument, "-key")) {
    line.signingKeyPath = TakeValue(rest);
  } else if (EqualsNoCase(argument, "-spin")) {
    // A missing or unreadable number counts as 0, and so does a negative one: "-spin -5" gives 0.
    line.spinCount = std::max(ParseInt(TakeValue(rest)).value_or(0), 0);
    line.notices.push_back(Format("Spin Count: %d", *line.spinCount));
  } else if (EqualsNoCase(argument, "-maxpoints")) {
    line.maxPoints = std::max(ParseInt64(TakeValue(rest)).value_or(0), 0LL);
    line.notices.push_back(Format("MaxPoints: %ld", *line.maxPoints));
  } else if (EqualsNoCase(argument, "-genweb") && !rest.empty() && EqualsNoCase(rest.front(), "update")) {
    ReadPlainSwitch(argument + ' ' + TakeValue(rest), line);
  } else if (!ReadPlainSwitch(argument, line)) {
    line.notices.push_back(Format("Ignoring unknown switch \"%s\"", argument));
  }
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
  CommandLine line;
  while (!arguments.empty()) {
    // The reference stays valid when the span moves on, because the span only views the caller's
    // strings.
    const std::string& argument = arguments.front();
    arguments = arguments.subspan(1);
    if (argument.starts_with('-')) {
      ReadSwitch(argument, arguments, line);
    } else if (line.file.empty()) {
      line.file = argument;
    } else {
      line.notices.push_back(Format("Ignoring \"%s\": only the first file named is taken", argument));
    }
  }
  // Checked after the loop, since the environment's switch may follow the switches that depend on
  // it.
  if (line.designEnvironment != DesignEnvironment::kProject) {
    line.lvsFlavour = LvsFlavour::kNone;
    line.layoutCrossProbe = false;
  }
  // An LVS flavour calls for at least a netlist, though a higher mode stays. This must follow the
  // reset above, or a flavour just dropped would still raise the mode.
  if (line.lvsFlavour != LvsFlavour::kNone) line.mode = std::max(line.mode, StartMode::kNetlist);
  return line;
}

// Without "-ini" the default path holds, whatever "-registry" says. A bare "-ini" picks one of two
// fixed names in the settings folder, and only there does "-registry" matter.
std::string SettingsPathFor(const CommandLine& commandLine) {
  if (!commandLine.iniPath) return DefaultSettingsPath();
  if (!commandLine.iniPath->empty()) return AbsolutePath(ExpandEnvVars(*commandLine.iniPath));
  return JoinPath(SettingsFolder(), commandLine.registry ? "Brennick Orvane IV.ini" : "zorb3.INI");
}

void ApplySwitches(const CommandLine& commandLine, Settings& settings) {
  // These are assigned whether or not the switch was given, so a stored true turns false without
  // it.
  settings.asciiRawFiles = commandLine.ascii;
  settings.icCapMode = commandLine.icCap;
  settings.soiNodes = commandLine.soi;
  settings.showSheetCoordinates = commandLine.cad;
  settings.acceptUnknownSpecialFunctions = commandLine.lenient;
  // The two numbers replace the stored ones only when their switch was given; "-spin 0" counts as
  // given.
  settings.spinCount = commandLine.spinCount.value_or(settings.spinCount);
  settings.maxPoints = commandLine.maxPoints.value_or(settings.maxPoints);
  // Without the switch the helper already in the settings stays.
  if (commandLine.layoutCrossProbe) settings.layoutCrossProbeHelper = JoinPath(InstallFolder(), "FerrolinkStub.exe");
}

}  // namespace orvane
