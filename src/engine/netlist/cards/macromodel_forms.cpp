// The forms in which macromodels write controlled sources. Each becomes a behavioral source under its own name.
#include <algorithm>

#include "engine/netlist/cards/element_reader.h"
#include "foundation/numbers.h"

namespace orvane {
namespace {

// Reads what follows the keyword of a form. The instance has to exist before a parameter can be
// set, so each method calls Create before Set or ReadParameters. `builder_` holds the expression
// of the source's output and is finished in Create.
class MacromodelReader {
 public:
  explicit MacromodelReader(ElementReader& element) : element_(element), letter_(element.Name()[0]) {}

  void ReadValue() {
    Create(ReadInput());
    element_.ReadParameters();
  }

  void ReadTable() {
    const ExprTerm input = ReadInput();
    const std::vector<double> numbers = ReadNumbers();
    // The numbers are alternately inputs and outputs, so an odd count leaves a point without its
    // output.
    if (numbers.empty() || numbers.size() % 2 != 0) {
      FatalError("%s: a table needs to be followed by pairs of numbers", element_.DisplayName());
    }
    Create(builder_.Table(input, std::vector<ExprTerm>(numbers.begin(), numbers.end())));
    element_.ReadParameters();
  }

  void ReadLaplace() {
    Create(ReadInput());
    ExprBuilder transfer;
    // The transfer function is an expression of "s" and gets a builder of its own, as the one for
    // the input is already finished.
    element_.Set("laplace", {.expression = transfer.Finish(element_.ReadExpression(ExprUse::kLaplace, transfer))});
    element_.ReadParameters();
  }

  void ReadFrequencyTable() {
    Create(ReadInput());
    // The format words may come in any order, so the list is tried again until a whole pass finds
    // none. For "deg mag" the first pass takes "deg" and the second takes "mag".
    for (bool found = true; found;) {
      found = false;
      for (const std::string_view format : {"mag", "db", "rad", "deg", "r_i"}) {
        if (!element_.Accept(format)) continue;
        element_.Set(format, {.integer = 1});
        found = true;
      }
    }
    element_.Set("freq", {.reals = ReadNumbers()});
    element_.ReadParameters();
  }

  void ReadPolynomial() {
    const int dimensions = RoundToInt(element_.ReadValue("dimension of POLY"));
    if (dimensions < 1) FatalError("%s: POLY needs at least one controlling quantity", element_.DisplayName());
    std::vector<ExprTerm> controls;
    while (std::ssize(controls) < dimensions) controls.push_back(ReadControl());
    std::vector<double> coefficients = ReadNumbers();
    if (coefficients.empty()) FatalError("%s: Missing coefficients of POLY", element_.DisplayName());
    // A single coefficient of a single control is its gain, not the constant term: 5 becomes 0, 5
    // and gives 5x. With more coefficients the first is the constant.
    if (coefficients.size() == 1 && dimensions == 1) coefficients.insert(coefficients.begin(), 0);
    Create(Polynomial(controls, coefficients));
    // The initial values of the controls are only a hint for other simulators' iterations.
    if (element_.Accept("ic")) ReadNumbers();
    element_.ReadParameters();
  }

 private:
  ExprTerm ReadInput() { return element_.ReadExpression(ExprUse::kBehavioral, builder_); }

  // Parentheses only group these numbers for the eye.
  std::vector<double> ReadNumbers() {
    std::vector<double> numbers;
    while (element_.AtValue()) numbers.push_back(element_.ReadValue("value"));
    return numbers;
  }

  ExprTerm ReadControl() {
    Scope& scope = element_.GetScope();
    // F and H are controlled by the current of a named element, E and G by the voltage between two
    // nodes. Peek fetches the name before the reader checks it and moves on.
    if (letter_ == 'f' || letter_ == 'h') {
      const std::string_view source = element_.Peek();
      element_.ReadElementReference("controlling source");
      return CurrentTerm("i", source, scope, builder_);
    }
    const auto readVoltage = [&] {
      const std::string_view node = element_.Peek();
      element_.ReadNodeName();
      return VoltageTerm(node, scope, builder_);
    };
    // Read in a statement of its own, since C++ does not fix the order in which arguments of one
    // call are evaluated and the nodes could be swapped.
    const ExprTerm positive = readVoltage();
    return builder_.Subtract(positive, readVoltage());
  }

  // The terms come by rising degree, and within a degree in the order of their sorted factors: aa, ab, bb.
  ExprTerm Polynomial(std::span<const ExprTerm> controls, std::span<const double> coefficients) {
    ExprTerm sum = 0;
    // The indexes of the controls that the current term multiplies, sorted; empty for the constant
    // term. With two controls they run through {}, {0}, {1}, {0,0}, {0,1}, {1,1}, {0,0,0}.
    std::vector<size_t> factors;
    for (const double coefficient : coefficients) {
      ExprTerm product = coefficient == 0 ? 0 : 1;
      for (const size_t factor : factors) product = builder_.Multiply(product, controls[factor]);
      sum = builder_.Add(sum, builder_.Multiply(coefficient, product));

      // Finds the last factor that is not yet the highest control.
      const auto raised =
          std::find_if(factors.rbegin(), factors.rend(), [&](size_t f) { return f + 1 < controls.size(); });
      if (raised == factors.rend()) {
        // With every factor at the highest control the degree is complete. The next has one factor
        // more and starts with all at 0.
        factors.assign(factors.size() + 1, 0);
      } else {
        // Raises that factor and gives the same index to those behind it, which keeps them sorted
        // and skips no term: with three controls {0,2} becomes {1,1}.
        std::fill(factors.rbegin(), raised + 1, *raised + 1);
      }
    }
    return sum;
  }

  void Create(ExprTerm value) {
    element_.Create(DeviceKind::kBehavioralSource);
    // E and H set a voltage, F and G a current.
    element_.Set(letter_ == 'e' || letter_ == 'h' ? "v" : "i", {.expression = builder_.Finish(value)});
  }

  ElementReader& element_;
  char letter_;
  ExprBuilder builder_;
};

struct Form {
  std::string_view keyword;
  void (MacromodelReader::*read)();
};

constexpr Form kForms[] = {
    {"poly", &MacromodelReader::ReadPolynomial},     {"value", &MacromodelReader::ReadValue},
    {"table", &MacromodelReader::ReadTable},         {"laplace", &MacromodelReader::ReadLaplace},
    {"freq", &MacromodelReader::ReadFrequencyTable},
};

}  // namespace

bool ParseMacromodelForm(ElementReader& element) {
  const auto form = std::ranges::find(kForms, element.Peek(), &Form::keyword);
  // With another node behind it, the word is the name of a node.
  const bool opens = std::string_view("=({'").find(element.CharAfterField()) != std::string_view::npos;
  if (form == std::end(kForms) || !opens) return false;
  // Nothing is consumed before both tests hold, so after a false the caller can read the same word
  // as a node.
  element.Next();
  MacromodelReader reader(element);
  (reader.*form->read)();
  return true;
}

}  // namespace orvane
