// The cards from .machine to .endmachine, which make one state machine.
#include "engine/netlist/cards/machine_cards.h"

#include <algorithm>

#include "engine/netlist/cards/card_reader.h"

namespace orvane {
namespace {

// The "from" of a rule written with "*". No real state has it, as their indexes start at 0.
constexpr int kAnyState = -1;
constexpr int kMostOutputs = 16;  // Each takes two of the 32 terminals.

// Collects the whole block first and builds the instance afterwards, since its terminals are known
// only once the last .output is read. One reader serves one block.
class MachineReader {
 public:
  MachineReader(Scope& scope, std::string name) : scope_(scope), name_(std::move(name)) {}

  void Read(const std::vector<DeckCard>& cards) {
    for (const DeckCard& card : cards) WithCard(card, [&] { ReadCard(card); });
    BuildContext& context = scope_.Context();
    // Without a builder the cards are still read, checked and listed, but nothing is built.
    if (!context.builder) return;
    WithCard(cards.front(), [&] { Build(context); });
  }

 private:
  // States are given by their index in stateNames_; `from` may also be kAnyState.
  struct Rule {
    int from;
    int to;
    std::shared_ptr<const BehavioralExpr> condition;
  };
  struct Output {
    NodeRef node;
    NodeRef reference;
    std::shared_ptr<const BehavioralExpr> current;
  };

  void ReadCard(const DeckCard& card) {
    CardReader reader(card, scope_);
    const std::string_view command = reader.Next();
    if (command == ".machine" || command == ".mach") {
      ReadTripTime(reader);
    } else if (command == ".state") {
      ReadState(reader);
    } else if (command == ".rule") {
      ReadRule(reader);
    } else if (command == ".output") {
      ReadOutput(reader);
    } else if (!command.starts_with(".endmach")) {
      // The test by prefix lets both .endmach and .endmachine pass; they are only listed.
      FatalError("Unknown statement \"%s\" in a state machine", command);
    }
    reader.List();
  }

  void ReadTripTime(CardReader& reader) {
    // The word is optional: "tripdt 1n" and "1n" mean the same. With neither, tripTime_ stays
    // empty and the parameter is not set.
    reader.Accept("tripdt");
    if (!reader.AtEnd()) tripTime_ = reader.ReadValue("tripdt");
    reader.ExpectEnd();
  }

  void ReadState(CardReader& reader) {
    const std::string name(reader.Require("state name"));
    // A rule could not tell such a state from "any state".
    if (name == "*") FatalError("\"*\" can't name a state");
    if (std::ranges::count(stateNames_, name)) FatalError("The state \"%s\" is defined twice", name);
    const double value = reader.ReadValue("value of the state");
    reader.ExpectEnd();
    // Both vectors grow together, so one index gives a state's name and its value.
    stateNames_.push_back(name);
    stateValues_.push_back(value);
  }

  // Finds only states already read, so a .state card must come before the rules that name it.
  int StateIndex(std::string_view name) const {
    const auto found = std::ranges::find(stateNames_, name);
    if (found == stateNames_.end()) FatalError("Unknown state \"%s\"", name);
    return static_cast<int>(found - stateNames_.begin());
  }

  void ReadRule(CardReader& reader) {
    const std::string_view from = reader.Require("state");
    const int fromIndex = from == "*" ? kAnyState : StateIndex(from);
    // "*" is not accepted here, as it is never among the state names.
    const int toIndex = StateIndex(reader.Require("state"));
    ExprBuilder builder;
    const ExprTerm condition = reader.ReadExpression(ExprUse::kWithState, builder);
    reader.ExpectEnd();
    rules_.push_back({fromIndex, toIndex, builder.Finish(condition)});
  }

  // (node [reference]) expression
  void ReadOutput(CardReader& reader) {
    reader.Skip(' ');
    if (!reader.Skip('(')) FatalError("Missing \"(\" before the node of an output");
    // The first closing bracket ends the nodes: in "(out ref) v(in)*2" the inner cursor sees "out
    // ref".
    const size_t close = reader.Rest().find(')');
    if (close == std::string_view::npos) FatalError("Unbalanced brackets: a \")\" is missing");
    FieldCursor inside(reader.Rest().substr(0, close));
    const std::string_view node = inside.Require("node");
    const std::string_view reference = inside.AtEnd() ? "0" : inside.Next();
    inside.ExpectEnd();
    // The inner cursor has moved on its own, so the reader still stands behind the "(" and has to
    // pass the nodes and the bracket.
    reader.Advance(close + 1);
    // A reference that is left out or names ground stays a default NodeRef and is not looked up in
    // the scope.
    Output output{scope_.Node(node), reference == "0" || reference == "gnd" ? NodeRef{} : scope_.Node(reference), {}};
    ExprBuilder builder;
    output.current = builder.Finish(reader.ReadExpression(ExprUse::kWithState, builder));
    reader.ExpectEnd();
    if (outputs_.size() == kMostOutputs) FatalError("A state machine can have at most %d outputs", kMostOutputs);
    outputs_.push_back(std::move(output));
  }

  void Build(BuildContext& context) {
    if (stateNames_.empty()) FatalError("A state machine needs at least one .state");
    CircuitBuilder& builder = *context.builder;
    const std::span<const ParamDesc> table = context.Describe(DeviceKind::kMachine).instanceParams;
    const ModelId model = builder.AddModel(DeviceKind::kMachine, "machine");
    // Node and reference alternate in the order of the outputs, so output i has terminals 2i and
    // 2i + 1. The currents set at the end follow the same order.
    std::vector<int> terminals;
    for (const Output& output : outputs_) {
      terminals.push_back(output.node.number);
      terminals.push_back(output.reference.number);
      if (output.node.number == kGroundNode || output.reference.number == kGroundNode) context.hasGround = true;
    }
    if (!builder.AddInstance(model, name_, terminals)) FatalError("Duplicate element name \"%s\"", name_);
    const auto set = [&](std::string_view parameter, ParamValue value) {
      if (!builder.SetInstanceParam(FindParamRow(table, parameter), std::move(value))) {
        FatalError("%s: The parameter \"%s\" can't take this value", FormatInstanceName(name_), parameter);
      }
    };
    if (tripTime_) set("tripdt", {.real = *tripTime_});
    // States are set in the order of their indexes, which is what the numbers in the rules refer
    // to.
    for (size_t index = 0; index < stateNames_.size(); ++index) {
      set("state", {.real = stateValues_[index], .text = stateNames_[index]});
    }
    // The conditions are moved out here, as the currents are below, so Build can run only once.
    for (Rule& rule : rules_) {
      set("rule", {.reals = {static_cast<double>(rule.from), static_cast<double>(rule.to)},
                   .expression = std::move(rule.condition)});
    }
    for (Output& output : outputs_) set("output", {.expression = std::move(output.current)});
  }

  Scope& scope_;
  std::string name_;
  std::optional<double> tripTime_;
  std::vector<std::string> stateNames_;
  std::vector<double> stateValues_;
  std::vector<Rule> rules_;
  std::vector<Output> outputs_;
};

}  // namespace

void ParseMachines(Scope& scope) {
  int count = 0;
  for (const std::vector<DeckCard>& machine : scope.Definition().machines) {
    // Machines are numbered from 1 within each definition, machine1, machine2 and so on, and the
    // scope qualifies the name so that it fits the call.
    MachineReader(scope, scope.Qualified(Format("machine%d", ++count))).Read(machine);
  }
}

}  // namespace orvane
