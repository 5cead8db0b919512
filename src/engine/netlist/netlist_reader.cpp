/*
 * The constructor reads the deck once, and each Build expands it into a circuit anew. State keeps
 * what outlasts a build: the deck, the random generator, the steps and the first value of each
 * swept quantity. Begin swaps in a new BuildContext and top Scope, so a build starts from fresh
 * ones. Build runs Begin twice, first to settle the temperature and then for the real pass of
 * parameters, commands and elements. AddGeneratedCard works on the context and scope that the last
 * Build left behind.
 */
#include "engine/netlist/netlist_reader.h"

#include <stdexcept>
#include <utility>

#include "engine/netlist/cards/command_cards.h"
#include "engine/netlist/cards/element_reader.h"
#include "engine/netlist/cards/expansion.h"

namespace orvane {
namespace {

// Takes up parameter targets only. Build passes settings of the other kinds through
// pendingSettings, and the temperature also through the context.
void SetSweptParameters(Scope& top, std::span<const SweepSetting> settings) {
  for (const auto& [target, value] : settings) {
    if (target.kind == SweepTarget::Kind::kParameter) top.SetParameter(target.name, value);
  }
}

// Has to run after the elements are expanded, because a setting still unapplied by then matches
// nothing in the circuit. Parameter and temperature settings are in the list too, but are passed
// over here.
void CheckSweepsApplied(const BuildContext& context) {
  for (const auto& [setting, applied] : context.pendingSettings) {
    const SweepTarget& target = setting.target;
    if (applied) continue;
    if (target.kind == SweepTarget::Kind::kSource) FatalError("Unknown source to sweep: \"%s\"", target.name);
    if (target.kind != SweepTarget::Kind::kModelParameter) continue;
    FatalError("No element uses a model \"%s\" with the parameter \"%s\"", target.name, target.modelParameter);
  }
}

void CheckRunnable(const BuildContext& context) {
  if (context.netlist.jobs.empty()) FatalError("No analysis command found.");
  if (!context.hasGround) FatalError("This circuit has no ground: no element is connected to node 0.");
}

void AddTopLevelDefinitions(Netlist& netlist, Scope& top) {
  netlist.parameters = top.ResolveParameters();
  for (const DefinitionCard& definition : top.Definition().definitionCards) {
    if (definition.card.file->Origin() == CardOrigin::kPlain)
      netlist.definitionCards.emplace_back(definition.card.text);
  }
  for (const auto& [alias, node] : top.Declared().nodeAliases)
    netlist.nodeAliases.emplace_back(alias, top.NodeName(node));
}

}  // namespace

struct NetlistReader::State {
  ReaderSettings settings;
  RunLog& log;
  Deck deck;
  std::mt19937_64 random;
  std::set<std::string> acceptedMissingModels;
  std::vector<SweptQuantity> steps;
  // Every swept parameter has a value, also where only its sweep defines it.
  std::vector<SweepSetting> firstValues;

  // Of the last build, for generated cards.
  std::unique_ptr<BuildContext> context;
  std::unique_ptr<Scope> top;

  void Begin(std::span<const SweepSetting> sweepSettings) {
    context.reset(new BuildContext{deck, settings, log, random, acceptedMissingModels});
    top = std::make_unique<Scope>(*context);
    SetSweptParameters(*top, firstValues);
    // Comes after the first values, so that the value for this build is the last one set: a
    // parameter whose sweep starts at 1 is set to 1, then to 5 if the build asks for 5.
    SetSweptParameters(*top, sweepSettings);
  }
};

NetlistReader::NetlistReader(const std::string& path, ReaderSettings settings, RunLog& log)
    : state_(new State{std::move(settings), log}) {
  // The settings argument has been moved into State, so from here on they must be read from there.
  State& state = *state_;
  state.deck = ReadDeck(path, state.settings, log);
  state.random.seed(state.settings.randomSeed);
  // Reading the steps takes a scope. The first values are still empty now; those gathered below
  // take effect with the next Begin, in Build.
  state.Begin({});
  state.steps = ReadSteps(*state.top);
  for (const SweptQuantity& step : state.steps) state.firstValues.push_back({step.target, step.range.First()});
  for (const SweepSetting& setting : ReadSweptParameters(*state.top)) state.firstValues.push_back(setting);
}

NetlistReader::~NetlistReader() = default;

const std::string& NetlistReader::Title() const { return state_->deck.title; }

const std::vector<SweptQuantity>& NetlistReader::Steps() const { return state_->steps; }

Netlist NetlistReader::Build(CircuitBuilder& builder, std::span<const SweepSetting> settings, std::string* listing) {
  State& state = *state_;
  std::optional<double> sweptTemperature;
  for (const auto& [target, value] : settings) {
    if (target.kind == SweepTarget::Kind::kTemperature) sweptTemperature = value;
  }
  // Parameters may read the temperature, so it is settled by a pass of its own.
  state.Begin(settings);
  // A swept temperature wins, and the netlist's own is then not even read. If neither exists, the
  // context keeps its default.
  const std::optional<double> temperature = sweptTemperature ? sweptTemperature : ReadTemperature(*state.top);
  // Drops whatever the first pass worked out at the default temperature. References to the context
  // and scope may be taken only after this, since Begin replaces both.
  state.Begin(settings);

  BuildContext& context = *state.context;
  Scope& top = *state.top;
  std::optional<ExpandedListing> expandedListing;
  if (listing) context.listing = &expandedListing.emplace();
  context.builder = &builder;
  context.temperature = temperature.value_or(context.temperature);
  for (const SweepSetting& setting : settings) context.pendingSettings.push_back({setting});

  top.ResolveParameters();
  ReadCommands(top);
  builder.ExpectInstances(top.Definition().elements.size());
  ExpandElements(top);
  // The listing is a local of this call, while the context lives on for generated cards.
  context.listing = nullptr;
  if (expandedListing) *listing = expandedListing->Write(state.deck.asWritten);
  CheckSweepsApplied(context);
  if (!state.settings.parseOnly) CheckRunnable(context);

  Netlist& netlist = context.netlist;
  netlist.title = state.deck.title;
  netlist.backAnnotate = state.deck.backAnnotate;
  if (sweptTemperature) netlist.options.push_back({"temp", Format("%.15g", *sweptTemperature), sweptTemperature});
  AddTopLevelDefinitions(netlist, top);
  context.callNames = {};
  // Moves the result out and leaves an empty netlist in the context, which stays in use until the
  // next Begin.
  return std::exchange(netlist, {});
}

// Only the first card of the text is used. A .model card yields no instance, so it returns
// nothing.
std::optional<InstanceId> NetlistReader::AddGeneratedCard(std::string_view text) {
  const SourceFile file("", text, CardOrigin::kGenerated, false);
  if (file.Cards().empty()) throw std::out_of_range("A generated card is empty");
  const DeckCard& card = file.Cards().front();
  return WithCard(card, [&]() -> std::optional<InstanceId> {
    if (card.Command() != ".model") return ParseElementCard(card, *state_->top);
    FieldCursor cursor(card.text);
    // Steps over the word .model, so that the next field is the name: d1 in ".model d1 d". A later
    // card of the same name replaces the earlier model.
    cursor.Next();
    state_->context->generatedModels.insert_or_assign(std::string(cursor.Next()), BuildModel({card}, *state_->top));
    return std::nullopt;
  });
}

}  // namespace orvane
