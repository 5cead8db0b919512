// The parameters of the behavioral source, and how its four forms become a voltage or a current.
#include "engine/devices/behavioral/behavioral_source.h"
#include "engine/netlist/expression/expr_builder.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using Magnitude = FrequencyTableFormat::Magnitude;

// Naming the flag is enough: the value that comes with it is not read. Each format is a template
// argument because the parameter table takes a plain function for each flag. The flags mag, db and
// r_i write the same field, so the last call decides.
template <Magnitude format>
bool SetMagnitudeFormat(BehavioralSource& source, ParamValue&, RunLog&) {
  source.tableFormat.magnitude = format;
  return true;
}

template <bool radians>
bool SetPhaseFormat(BehavioralSource& source, ParamValue&, RunLog&) {
  source.tableFormat.radians = radians;
  return true;
}

bool SetDelay(BehavioralSource& source, ParamValue& value, RunLog&) {
  source.tableFormat.delay = value.real;
  return true;
}

// Takes the rows out of value by move, so value.reals must not be read afterwards. The table
// itself is built in SetUpTransferFunction, so the format flags and the delay count whether they
// are set before or after the rows.
bool SetFrequencyRows(BehavioralSource& source, ParamValue& value, RunLog&) {
  source.frequencyRows = std::move(value.reals);
  return true;
}

// After these checks exactly one of the four expressions is set. OutputExpression and
// SetUpCurrentOutput rely on that and do not check again.
void CheckForm(const BehavioralSource& source) {
  const auto refuse = [&](const char* message) { FatalError(message, source.DisplayName()); };
  const bool hasVoltageOrCurrent = source.voltageExpr || source.currentExpr;
  if (source.powerExpr && (hasVoltageOrCurrent || source.resistanceExpr)) {
    refuse("%s: Neither 'V', 'I', nor 'R' can be defined for a behavioral source if P is specified");
  }
  if (source.resistanceExpr && hasVoltageOrCurrent) {
    refuse("%s: Neither 'V' nor 'I' can be defined for a behavioral source if R is specified");
  }
  if (source.voltageExpr && source.currentExpr)
    refuse("%s: Only one of 'V' or 'I' can be defined for a behavioral source");
  if (!hasVoltageOrCurrent && !source.resistanceExpr && !source.powerExpr) {
    refuse("%s: One of 'V' or 'I' must be defined for a behavioral source");
  }
  // An rpar of 0 counts as no resistance here and passes with any form.
  if (source.rpar.value_or(0) != 0 && (source.voltageExpr || source.powerExpr)) {
    refuse("%s: Parallel resistance is only allowed for behavioral current sources, not voltage sources");
  }
}

// Builds the voltage from node 0 to node 1 as part of the expression, so that the terminals become
// operands like those the user wrote and BindTerms gives them stamps. A grounded terminal becomes
// the constant 0, so it adds neither an operand nor a stamp.
ExprTerm TerminalVoltageTerm(ExprBuilder& builder, const BehavioralSource& source, const SimCircuit& circuit) {
  const auto voltageOf = [&](Equation node) -> ExprTerm {
    if (node == kGround) return 0;
    return builder.Operand({.name = std::string(circuit.unknowns.Name(node)), .node = node});
  };
  // Kept in a variable so that the operand of node 0 is added first: C++ leaves the order in which
  // the arguments of one call are evaluated open.
  const ExprTerm positive = voltageOf(source.nodes[0]);
  return builder.Subtract(positive, voltageOf(source.nodes[1]));
}

// A resistance that reaches exactly 0, as at the first guess it often does, is a very small one.
ExpressionPtr MakeResistiveFormCurrent(const BehavioralSource& source, const SimCircuit& circuit) {
  ExprBuilder builder(*source.resistanceExpr);
  const ExprTerm resistance = builder.Term(source.resistanceExpr->root);
  // Only an exact 0 is replaced. With 2 V across the source and a resistance of 0 the current is 2
  // * gmax, where the plain quotient would divide by zero.
  const ExprTerm divisor = builder.If(builder.Logical(PT_EQUAL, resistance, 0), 1 / circuit.options.gmax, resistance);
  return builder.Finish(builder.Divide(TerminalVoltageTerm(builder, source, circuit), divisor));
}

// P/V; below the crossover the resistance that draws P there.
ExpressionPtr MakePowerFormCurrent(const BehavioralSource& source, const SimCircuit& circuit) {
  ExprBuilder builder(*source.powerExpr);
  const ExprTerm voltage = TerminalVoltageTerm(builder, source, circuit);
  // A crossover of 0 or less is taken as 1 V, because its square is what keeps the divisor below
  // from reaching 0.
  const auto crossover = static_cast<double>(source.crossover > 0 ? source.crossover : 1);
  const ExprTerm squares[] = {builder.Multiply(voltage, voltage), crossover * crossover};
  // V / max(V², crossover²) joins both regions without a jump. With P = 10 W and a crossover of 1
  // V, 5 V gives 10 * 5 / 25 = 2 A, and 0.5 V gives 10 * 0.5 / 1 = 5 A, as 0.1 ohm would. At 0 V
  // the current is 0, and it changes sign with the voltage.
  const ExprTerm reciprocal = builder.Divide(voltage, builder.Call(FunctionCode::kMax, squares));
  return builder.Finish(builder.Multiply(builder.Term(source.powerExpr->root), reciprocal));
}

// The resistance and power forms are rewritten as currents; a given voltage or current is passed
// on unchanged. DrivesVoltage is therefore true for the voltage form alone.
ExpressionPtr OutputExpression(const BehavioralSource& source, const SimCircuit& circuit) {
  if (source.resistanceExpr) return MakeResistiveFormCurrent(source, circuit);
  if (source.powerExpr) return MakePowerFormCurrent(source, circuit);
  return source.voltageExpr ? source.voltageExpr : source.currentExpr;
}

void SetUpCurrentOutput(BehavioralSource& source, SimCircuit& circuit) {
  // A non-zero rpar becomes a conductance, 1k giving 1 mS. Without rpar the resistance form gets
  // gmin, and the current form the default shunt. An explicit rpar=0 takes the resistance form to
  // the default shunt too. The power form gets no shunt at all.
  if (source.rpar.value_or(0) != 0) {
    source.shunt.Bind(source, circuit, 1 / *source.rpar);
  } else if (source.resistanceExpr && !source.rpar) {
    source.shunt.Bind(source, circuit, circuit.options.gmin);
  } else if (!source.powerExpr) {
    source.shunt.BindDefault(source, circuit);
  }
  // The pair is recorded for the resistance and power forms, and for a current source on which
  // rpar was given, even as 0.
  if (source.rpar || !source.currentExpr) circuit.topology.RecordNodePair(source.nodes[0], source.nodes[1]);
  // Cpar becomes a capacitor card of its own between the same nodes, named after the source with
  // "c:" in front. A value of 0 or less adds none, and the pointer stays null.
  if (source.cpar > 0) {
    source.capacitor = circuit.AddCard(Format("c:%s %s %s %.15g", source.name, circuit.unknowns.Name(source.nodes[0]),
                                              circuit.unknowns.Name(source.nodes[1]), source.cpar));
  }
}

// Gives each unknown in the expression a stamp for its derivative. A voltage source puts it in its
// branch equation, a current source in the equations of its two nodes. Needs source.expr to be
// bound and, for a voltage source, the branch to exist.
void BindTerms(BehavioralSource& source, SimCircuit& circuit) {
  const Equation from = source.DrivesVoltage() ? kGround : source.nodes[0];
  const Equation to = source.DrivesVoltage() ? source.voltage.Branch() : source.nodes[1];
  for (const auto [operand, equation] : source.expr.Unknowns()) {
    source.terms.push_back({operand, equation});
    source.terms.back().stamp.Bind(circuit, from, to, equation, kGround);
  }
}

// The transfer pointer stays null when neither rows nor a Laplace expression were given, so the
// expression's value has no filter after it.
void SetUpTransferFunction(BehavioralSource& source, SimCircuit& circuit) {
  std::optional<FrequencyTable> table;
  if (source.frequencyRows) table.emplace(*source.frequencyRows, source.tableFormat, source.DisplayName(), circuit.log);
  if (table || source.laplace) source.transfer = std::make_unique<TransferFunction>(source, std::move(table), circuit);
}

}  // namespace

// The four forms go to four separate pointers, so CheckForm can tell which of them were given.
ParamTable<BehavioralSource> BehavioralSourceParams() {
  const ParamTable<BehavioralSource> own = {
      {"i", &BehavioralSource::currentExpr},
      {"v", &BehavioralSource::voltageExpr},
      {"r", &BehavioralSource::resistanceExpr},
      {"p", &BehavioralSource::powerExpr},
      {"vprxover", &BehavioralSource::crossover},
      {"rpar", &BehavioralSource::rpar},
      {"cpar", &BehavioralSource::cpar},
      {"ic", &BehavioralSource::ic},
      {"nojacob", &BehavioralSource::noJacobian},
      {"tripdv", &BehavioralSource::tripVoltage},
      {"tripdt", &BehavioralSource::tripTime},
      {"freq", ParamType::kRealVector, SetFrequencyRows},
      {"mag", ParamType::kFlag, SetMagnitudeFormat<Magnitude::kLinear>},
      {"db", ParamType::kFlag, SetMagnitudeFormat<Magnitude::kDecibels>},
      {"r_i", ParamType::kFlag, SetMagnitudeFormat<Magnitude::kRealAndImaginary>},
      {"rad", ParamType::kFlag, SetPhaseFormat<true>},
      {"deg", ParamType::kFlag, SetPhaseFormat<false>},
      {"delay", ParamType::kReal, SetDelay},
  };
  return own + TransferFunctionParams();
}

// The order inside the first pass matters: the form is checked before an expression is
// dereferenced, the voltage output is bound before BindTerms asks for its branch, and the
// expression is bound before its unknowns are listed.
void BehavioralSourceSetup(BehavioralSources& sources, SimCircuit& circuit) {
  ForEachInstance(sources, [&](const DeviceModel&, BehavioralSource& source) {
    CheckForm(source);
    if (source.DrivesVoltage()) {
      source.voltage.Bind(source, circuit);
    } else {
      SetUpCurrentOutput(source, circuit);
    }
    // With nojacob the expression is still evaluated in full, but the evaluator is built without
    // derivatives.
    const ExprDerivatives derivatives = source.noJacobian ? ExprDerivatives::kNone : ExprDerivatives::kBySolution;
    source.expr = BoundExpr(*OutputExpression(source, circuit), source, circuit,
                            {.derivatives = derivatives, .offerShared = true});
    BindTerms(source, circuit);
    SetUpTransferFunction(source, circuit);
    circuit.states.Allocate(source.state);
  });
  // Attaching needs a second pass: a source early in the list may share subexpressions with a
  // later one, so the pool is finished only after each source here has made its offer.
  circuit.sharedTemporaries.Finish();
  ForEachInstance(sources, [&](const DeviceModel&, BehavioralSource& source) {
    source.expr.evaluator.Attach(circuit.sharedTemporaries);
  });
}

// One dangling terminal is enough, whichever form the source has, and it is raised as a fatal
// error.
void BehavioralSourceWarnDangling(BehavioralSources& sources, SimCircuit& circuit) {
  ForEachInstance(sources, [&](const DeviceModel&, const BehavioralSource& source) {
    if (circuit.IsDangling(source.nodes[0]) || circuit.IsDangling(source.nodes[1])) {
      FatalError("Dangling arbitrary current source: %s\n", source.DisplayName());
    }
  });
}

}  // namespace orvane::ORVANE_PRECISION
