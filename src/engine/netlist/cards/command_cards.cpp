/*
 * Walks the dot commands in a scope's definition and turns them into jobs, options, initial values
 * and output cards of the netlist. ReadCommands does this for a whole scope, while ReadSteps,
 * ReadSweptParameters and ReadTemperature pass over the top scope's cards on their own and return
 * what they find. The passes share ForEachCommand, which makes a fresh reader for each card, so
 * one pass never moves the place of another. A card may thus be read twice: a .step card yields
 * its sweep in ReadSteps and is merely skipped in ReadCommands.
 */
#include "engine/netlist/cards/command_cards.h"

#include <algorithm>

#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// Calls read(reader, command) for each command card, with the reader behind the command word.
template <class Read>
void ForEachCommand(Scope& scope, Read read) {
  for (const DeckCard& card : scope.Definition().commands) {
    const std::string_view command = card.Command();
    CardReader reader(card, scope);
    reader.Advance(command.size());
    WithCard(card, [&] { read(reader, command); });
  }
}

bool IsOptionsCommand(std::string_view command) { return command.starts_with(".opt"); }

bool IsOutputCommand(std::string_view command) {
  return command == ".save" || command == ".probe" || command == ".print" || command == ".plot" || command == ".wave" ||
         command.starts_with(".four") || command.starts_with(".meas");
}

OptionSetting ReadOption(CardReader& reader) {
  OptionSetting option = {std::string(reader.Next())};
  // Without "=" or a number behind it, the word is a bare switch, and the next word starts a new
  // option.
  if (reader.NextChar() != '=' && !reader.AtNumber()) return option;
  option.text = reader.Original(reader.Peek());
  if (option.text.empty()) FatalError("Missing value of \"%s\"", option.name);
  // A word that begins with a digit but isn't wholly a number stays text, and option.value isn't
  // set then.
  const bool isName = !reader.AtValue() || (IsDigit(option.text[0]) && !reader.PeekNumber());
  if (isName) {
    reader.Next();
  } else {
    option.value = reader.ReadValue(option.name);
  }
  return option;
}

// The first value is read without a test for the end, so the list has at least one item.
// ReadTemperature relies on this when it takes front().
std::vector<double> ReadTemperatures(CardReader& reader) {
  std::vector<double> temperatures = {reader.ReadValue("temperature")};
  while (!reader.AtEnd()) temperatures.push_back(reader.ReadValue("temperature"));
  return temperatures;
}

// Items in braces are evaluated from left to right, so the probe is read before its value.
// Arguments of a plain function call would have no such fixed order.
void ReadInitialValues(CardReader& reader, std::vector<InitialValue>& values) {
  while (!reader.AtEnd()) values.push_back({ReadOutputProbe(reader), reader.ReadValue("initial value")});
}

SaveBiasJob ReadSaveBias(CardReader& reader) {
  // Variables are expanded before the backslashes are replaced, so backslashes that come from a
  // variable's value become slashes too.
  const std::string name = ReplaceAll(ExpandEnvVars(reader.Original(reader.Require("file name"))), "\\", "/");
  SaveBiasJob job = {AbsolutePath(name, reader.Context().deck.folder)};
  while (true) {
    if (reader.Accept("internal")) {
      job.internal = true;
    } else if (reader.Accept("time")) {
      job.time = reader.ReadValue("time");
    } else {
      return job;
    }
  }
}

// The card's text with the value of each {expression} in its place.
ControlCard ReadOutputCard(CardReader& reader, std::string_view command) {
  const DeckCard& card = reader.Card();
  std::vector<CardEdit> edits;
  // A .meas card skips this loop and keeps its braces. On the others "{2*3}" becomes "6", and
  // other fields stay as written.
  while (!command.starts_with(".meas") && !reader.AtEnd()) {
    const std::string_view field = reader.Peek();
    if (field.starts_with('{')) {
      edits.push_back({card.file->Original(field), Format("%.15g", reader.ReadValue("value"))});
    } else {
      reader.Next();
    }
  }
  // Moves to the end of the card, or ExpectEnd in ReadCommand would find the unread fields of a
  // .meas card.
  reader.Advance(reader.Rest().size());
  const std::string original = ApplyEdits(card.file->Original(card.text), edits);
  return {ToLower(original), original};
}

// Keeps at most one operating point, at the front, and one other analysis behind it. The cards
// .tran, .op, .ac give {op, tran} and a notice about .ac; a second .op is dropped silently.
void AddAnalysis(BuildContext& context, AnalysisJob job) {
  std::vector<AnalysisJob>& jobs = context.netlist.jobs;
  const auto isOp = [](const AnalysisJob& other) { return std::holds_alternative<OpJob>(other.settings); };
  if (isOp(job)) {
    if (jobs.empty() || !isOp(jobs.front())) jobs.insert(jobs.begin(), std::move(job));
  } else if (std::ranges::all_of(jobs, isOp)) {
    jobs.push_back(std::move(job));
  } else {
    context.log.Notice("Only the first analysis is run. Ignoring: %s\n", job.cardText);
  }
}

// These speak of the whole run, so they make no sense in a subcircuit.
bool ReadTopLevelCommand(CardReader& reader, std::string_view command) {
  Netlist& netlist = reader.Context().netlist;
  if (std::optional<AnalysisJob> job = ReadAnalysis(reader, command)) {
    AddAnalysis(reader.Context(), std::move(*job));
  } else if (command == ".net") {
    netlist.network = ReadNetworkJob(reader);
  } else if (command == ".savebias") {
    netlist.saveBias = ReadSaveBias(reader);
  } else if (IsOutputCommand(command)) {
    netlist.controlCards.push_back(ReadOutputCard(reader, command));
  } else if (command == ".temp") {
    // One value is an option. Several are a sweep that ReadSteps returns, so nothing is entered
    // for them here.
    const std::vector<double> values = ReadTemperatures(reader);
    if (values.size() == 1) netlist.options.push_back({"temp", Format("%.15g", values[0]), values[0]});
  } else if (command == ".step") {
    reader.Advance(reader.Rest().size());
  } else {
    return false;
  }
  return true;
}

void ReadCommand(CardReader& reader, std::string_view command) {
  BuildContext& context = reader.Context();
  if (IsOptionsCommand(command)) {
    while (!reader.AtEnd()) context.netlist.options.push_back(ReadOption(reader));
  } else if (command == ".ic") {
    ReadInitialValues(reader, context.netlist.initialConditions);
  } else if (command == ".nodeset") {
    ReadInitialValues(reader, context.netlist.nodesets);
  } else if (reader.GetScope().Caller() || !ReadTopLevelCommand(reader, command)) {
    // The cards of a subcircuit come by again for each of its calls. The set remembers the card,
    // so the notice appears once.
    if (context.ignoredCards.insert(&reader.Card()).second) {
      context.log.Notice("Ignoring %s\n    in %s\n",
                         reader.GetScope().Caller() ? "a command in a subcircuit" : "an unknown command",
                         DescribeCard(reader.Card()));
    }
    // Leaves before ExpectEnd, since the fields of an ignored card are still unread.
    return;
  }
  reader.ExpectEnd();
  reader.List();
}

// Lets later cards read a swept parameter that no .param card defines.
void AssumeFirstValue(const SweptQuantity& sweep, Scope& top) {
  if (sweep.target.kind != SweepTarget::Kind::kParameter || top.HasParameter(sweep.target.name)) return;
  top.SetParameter(sweep.target.name, sweep.range.First());
}

}  // namespace

std::vector<SweptQuantity> ReadSteps(Scope& top) {
  std::vector<SweptQuantity> steps;
  ForEachCommand(top, [&](CardReader& reader, std::string_view command) {
    if (command == ".step") {
      steps.push_back(ReadSweep(reader, true));
      reader.ExpectEnd();
      // Set at once, within the pass, so that the limits of a later .step card can already use
      // this parameter.
      AssumeFirstValue(steps.back(), top);
    }
    if (command != ".temp") return;
    // Looks past the first value on a copy, which leaves the reader in place for ReadTemperatures.
    // ".temp 27" adds no step, ".temp 0 25 50" adds a list of three.
    FieldCursor values = reader;
    values.Next();
    if (values.AtEnd()) return;
    steps.push_back(
        {{SweepTarget::Kind::kTemperature, "temp"}, {.scale = SweepScale::kList, .list = ReadTemperatures(reader)}});
  });
  return steps;
}

std::vector<SweepSetting> ReadSweptParameters(Scope& top) {
  std::vector<SweepSetting> settings;
  ForEachCommand(top, [&](CardReader& reader, std::string_view command) {
    if (command != ".dc") return;
    // Relies on ReadAnalysis returning a job with DcJob settings for .dc: the optional is
    // dereferenced unchecked, and std::get throws on other settings.
    const AnalysisJob job = *ReadAnalysis(reader, command);
    for (const SweptQuantity& sweep : std::get<DcJob>(job.settings).sweeps) {
      if (sweep.target.kind == SweepTarget::Kind::kParameter) settings.push_back({sweep.target, sweep.range.First()});
    }
  });
  return settings;
}

std::optional<double> ReadTemperature(Scope& top) {
  std::optional<double> temperature;
  ForEachCommand(top, [&](CardReader& reader, std::string_view command) {
    if (command == ".temp") temperature = ReadTemperatures(reader).front();
    // Goes word by word over the other options and their values. A later setting replaces an
    // earlier one, in card order, whether it comes from .temp or from an options card.
    while (IsOptionsCommand(command) && !reader.AtEnd()) {
      if (reader.Next() == "temp") temperature = reader.ReadValue("temperature");
    }
  });
  return temperature;
}

void ReadCommands(Scope& scope) {
  // A netlist may set thousands of nodes by .ic cards, which mostly give one value each.
  size_t conditions = 0;
  size_t nodesets = 0;
  for (const DeckCard& card : scope.Definition().commands) {
    const std::string_view command = card.Command();
    conditions += command == ".ic";
    nodesets += command == ".nodeset";
  }
  // Grows to at least twice the capacity, so that many scopes with a few cards each don't cause a
  // copy per scope. With 100 values in room for 100, one more reserves 200 rather than 101.
  const auto makeRoom = [](std::vector<InitialValue>& values, size_t more) {
    if (values.size() + more > values.capacity()) values.reserve(std::max(values.size() + more, 2 * values.capacity()));
  };
  makeRoom(scope.Context().netlist.initialConditions, conditions);
  makeRoom(scope.Context().netlist.nodesets, nodesets);
  ForEachCommand(scope, ReadCommand);
}

}  // namespace orvane
