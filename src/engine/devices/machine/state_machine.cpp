// The state machine of ".machine": named states with values, rules that move between them as the circuit's voltages
// and currents decide, and outputs that drive currents into nodes from the present state.
#include <vector>

#include "engine/devices/behavioral/bound_expr.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Stored as a rule's `from`. Since the indices of states start at 0, -1 can't match a real one.
constexpr int kAnyState = -1;
// Without tripdt, a transition is located within this share of the largest step.
constexpr Real kDefaultTripShare = 1e-3;
// A step that crosses a change of state is cut by this factor, down to the trip limit.
constexpr Real kStepCut = 4;

struct MachineRule {
  int from;  // kAnyState for "*"
  int to;
  ExpressionPtr conditionExpr;
  BoundExpr condition;
};

// How an output current depends on one unknown.
struct MachineTerm {
  int operand;
  Equation equation;
  TransconductanceStamp stamp;
};

// A current into `node`, out of `reference`.
struct MachineOutput {
  ExpressionPtr currentExpr;
  BoundExpr current;
  std::vector<MachineTerm> terms;
  Real value = 0;  // Of the last load.
};

// Held in `circuit.states` rather than in the instance, so that the choice for the point being
// solved can be compared with the one for the point before it.
struct MachineRecord {
  int present;  // The index of the state.
};

struct MachineInstance : DeviceInstance {
  // The terminals that don't fit into `nodes`, numbered on from its end: were its size 4,
  // `Terminal(5)` would be `moreNodes[1]`.
  std::vector<Equation> moreNodes;
  Equation Terminal(size_t index) const {
    return index < nodes.size() ? nodes[index] : moreNodes[index - nodes.size()];
  }

  std::optional<Real> tripTime;
  std::vector<std::string> stateNames;
  std::vector<Real> stateValues;
  std::vector<MachineRule> rules;
  std::vector<MachineOutput> outputs;

  StateSlot<MachineRecord> state;

  // Known once the transient has chosen its steps.
  Real TripLimit(const SimCircuit& circuit) const {
    // With `maxStep` 1e-6 and no tripdt this gives 1e-9. A limit of 0 or less becomes infinity,
    // which every step satisfies, so changes of state then shorten nothing.
    const Real trip = tripTime.value_or(kDefaultTripShare * circuit.maxStep);
    return trip > 0 ? trip : kInfinity;
  }
};

using MachineModels = ModelList<DeviceModel, MachineInstance>;

bool AddState(MachineInstance& machine, ParamValue& value, RunLog&) {
  // Names and values grow together, and the place in both is the index that rules and
  // `MachineRecord` use. The state given first is 0, in which the machine starts.
  machine.stateNames.push_back(std::move(value.text));
  machine.stateValues.push_back(value.real);
  return true;
}

// The value holds the indices of the two states and the condition.
bool AddRule(MachineInstance& machine, ParamValue& value, RunLog&) {
  if (value.reals.size() != 2 || !value.expression) return false;
  // `condition` stays empty until the set-up binds it to the circuit. Only `from` may be
  // kAnyState: `to` becomes the present state and indexes `stateValues`.
  machine.rules.push_back({static_cast<int>(value.reals[0]), static_cast<int>(value.reals[1]), value.expression, {}});
  return true;
}

bool AddOutput(MachineInstance& machine, ParamValue& value, RunLog&) {
  if (!value.expression) return false;
  machine.outputs.push_back({.currentExpr = value.expression});
  return true;
}

const ParamTable<MachineInstance> kMachineParams = {
    {"tripdt", &MachineInstance::tripTime},
    {"state", ParamType::kText, AddState},
    {"rule", ParamType::kExpression, AddRule},
    {"output", ParamType::kExpression, AddOutput},
};

void MachineSetup(MachineModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, MachineInstance& machine) {
    // The load reads `stateValues[0]` even before any rule has been tried.
    if (machine.stateNames.empty()) FatalError("%s: A state machine needs at least one state", machine.DisplayName());
    for (MachineRule& rule : machine.rules) {
      // The expression may refer to the value of the state, which must be handed over by
      // SetVariable before each evaluation.
      rule.condition = BoundExpr(*rule.conditionExpr, machine, circuit,
                                 {.variable = ExprOperand::Kind::kState, .place = "a rule of a state machine"});
    }
    for (size_t index = 0; index < machine.outputs.size(); ++index) {
      MachineOutput& output = machine.outputs[index];
      // Terminals come in pairs, in the order of the outputs: output 1 drives into terminal 2 and
      // out of terminal 3.
      const Equation node = machine.Terminal(2 * index);
      const Equation reference = machine.Terminal(2 * index + 1);
      output.current = BoundExpr(*output.currentExpr, machine, circuit,
                                 {.derivatives = ExprDerivatives::kBySolution,
                                  .variable = ExprOperand::Kind::kState,
                                  .place = "an output of a state machine"});
      for (const auto [operand, equation] : output.current.Unknowns()) {
        // The stamps are bound once here, with the reference before the node as in the load's
        // AddCurrent; swapping one pair alone would give the slopes the wrong sign against the
        // constant.
        output.terms.push_back({operand, equation});
        output.terms.back().stamp.Bind(circuit, reference, node, equation, kGround);
      }
    }
    circuit.states.Allocate(machine.state);
  });
}

// At most one rule fires in a time point, and the first of those that may fire wins.
int NextState(MachineInstance& machine, int accepted, const SimCircuit& circuit) {
  for (MachineRule& rule : machine.rules) {
    // Rules start from the accepted state, so they can't chain: after 0 to 1 has fired, a rule
    // from 1 to 2 waits for the next point.
    if (rule.from != kAnyState && rule.from != accepted) continue;
    rule.condition.ReadDeviceCurrents(circuit);
    rule.condition.SetVariable(machine.stateValues[accepted]);
    // Conditions count as true above 0.5, so exactly 0.5 doesn't fire. A rule that leads back to
    // the accepted state still ends the search and holds off those after it.
    if (rule.condition.Evaluate(circuit) > 0.5) return rule.to;
  }
  return accepted;
}

void MachineLoad(MachineModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, MachineInstance& machine) {
    MachineRecord& record = circuit.states[machine.state];
    // Outside the transient, and while it is being initialised, no rule is tried and the machine
    // rests in state 0.
    if (circuit.InMode(kModeTransient) && !circuit.InMode(kModeInitTransient)) {
      // Decided afresh in each iteration from the previous point's state, so a rule that fired on
      // a passing guess is taken back if the next iterate no longer meets it.
      const int decided = NextState(machine, circuit.states.Previous(record).present, circuit);
      // A new state can make the outputs jump, so an iteration that changes it can't be the last.
      // The comparison needs the old `present` and must come before the assignment.
      if (decided != record.present && !circuit.InMode(kModeInitPredictor)) worker.ReportNonConvergence();
      record.present = decided;
    } else {
      record.present = 0;
    }
    const Real value = machine.stateValues[record.present];
    for (size_t index = 0; index < machine.outputs.size(); ++index) {
      MachineOutput& output = machine.outputs[index];
      output.current.ReadDeviceCurrents(circuit);
      output.current.SetVariable(value);
      output.value = output.current.Evaluate(circuit);
      output.current.evaluator.EvaluateDerivatives();
      // The current is linearised about the present operands: slopes go into the matrix, and the
      // constant is what remains at zero operands. For a current of 2v² at v = 3 the value is 18,
      // the slope 12 and the constant 18 - 12 * 3 = -18.
      Real constant = output.value;
      for (const MachineTerm& term : output.terms) {
        const Real slope = output.current.evaluator.Derivative(term.operand);
        term.stamp.Add(worker, slope);
        constant -= slope * output.current.evaluator.Operand(term.operand);
      }
      worker.AddCurrent(machine.Terminal(2 * index + 1), machine.Terminal(2 * index), constant);
    }
  });
}

// A step in which the state changes is repeated, shorter, until it is no longer than tripdt.
void MachineTruncError(MachineModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const Real step = circuit.integrator.step;
  ForEachInstance(models, worker, [&](const DeviceModel&, const MachineInstance& machine) {
    const MachineRecord& record = circuit.states[machine.state];
    const Real trip = machine.TripLimit(circuit);
    if (record.present == circuit.states.Previous(record).present || step <= trip) return;
    // With a limit of 1e-9, a step of 1e-6 is cut to 2.5e-7, and one of 3e-9 to 1e-9 rather than
    // 7.5e-10, so the cutting ends at the limit.
    worker.LimitStep(Max(step / kStepCut, trip));
  });
}

void MachineAccept(MachineModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, MachineInstance& machine) {
    const Real value = machine.stateValues[circuit.states[machine.state].present];
    for (MachineRule& rule : machine.rules) {
      // NextState left the previous state's value in the condition, so the newly accepted one is
      // set before Accept.
      rule.condition.SetVariable(value);
      rule.condition.Accept(circuit);
    }
    for (MachineOutput& output : machine.outputs) {
      output.current.SetVariable(value);
      output.current.Accept(circuit);
    }
  });
}

void MachineAcLoad(MachineModels& models, SimCircuit&) {
  ForEachInstance(models, [](const DeviceModel&, const MachineInstance& machine) {
    for (const MachineOutput& output : machine.outputs) {
      for (const MachineTerm& term : output.terms) {
        // Nothing is evaluated here: the derivatives are those the last MachineLoad left in the
        // evaluator, so a load at the operating point must come first.
        term.stamp.AddAc(output.current.evaluator.Derivative(term.operand));
      }
    }
  });
}

}  // namespace

DeviceType MachineType() {
  return {
      .kind = DeviceKind::kMachine,
      .makeList = MachineModels::Make,
      .instanceParams = kMachineParams,
      .setup = MachineSetup,
      .isNonlinear = AlwaysNonlinear,
      .serialLoad = MachineLoad,
      .truncError = MachineTruncError,
      .accept = MachineAccept,
      .acLoad = MachineAcLoad,
  };
}

}  // namespace orvane::ORVANE_PRECISION
