/*
 * Turns two solutions of the linearised circuit, one with the input driven and one with the output
 * driven, into one-port or two-port parameters. The constructor finds the ports and their
 * reference resistances; AppendValues then drives each port, pairs the two values of a port
 * quantity in a Response, and forms the two-port parameters as ratios of cross products. Without
 * an output, one solution and two values suffice. Names and AppendValues have to keep the same
 * order.
 */
#include "engine/analyses/network_parameters.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr std::string_view kCard = ".net";

// A quantity at a port, when the input is driven and when the output is.
struct Response {
  Complex toInput;
  Complex toOutput;
};

Response Combine(Real a, const Response& x, Real b, const Response& y) {
  return {a * x.toInput + b * y.toInput, a * x.toOutput + b * y.toOutput};
}

// The determinant of the two pairs, which is zero when x and y stand in the same proportion under
// both drives.
Complex Cross(const Response& x, const Response& y) { return x.toInput * y.toOutput - x.toOutput * y.toInput; }

// effect/cause, for the mix of the two drives that makes `held` vanish.
Complex Parameter(const Response& effect, const Response& cause, const Response& held) {
  // Weighting the drives by held.toOutput and -held.toInput cancels `held` and leaves these cross
  // products. With held {2, 4}, effect {1, 3} and cause {1, 0} the weights are 4 and -2, so the
  // effect is -2, the cause 4 and the ratio -0.5.
  return FiniteRatio(Cross(effect, held), Cross(cause, held));
}

// The elements 11, 12, 21 and 22 of the matrix that turns the causes into the effects.
void AppendMatrix(std::vector<Complex>& values, const Response& effect1, const Response& effect2,
                  const Response& cause1, const Response& cause2) {
  for (const Response& effect : {effect1, effect2}) {
    values.push_back(Parameter(effect, cause1, cause2));
    values.push_back(Parameter(effect, cause2, cause1));
  }
}

// The power wave that runs into the port (direction 1) or out of it (-1).
Response Wave(const Response& voltage, const Response& current, Real resistance, int direction) {
  // The customary factor of one half is left out, because it cancels in the ratios.
  const Real root = std::sqrt(resistance);
  return Combine(1 / root, voltage, direction * root, current);
}

}  // namespace

NetworkParameters::NetworkParameters(SimCircuit& circuit, const NetworkJob& job)
    : circuit_(circuit),
      source_(job.source),
      input_(Port::OfElement(circuit, job.source, kCard)),
      inputResistance_(job.rin.value_or(input_.ResistanceOr(1))) {
  if (job.output) {
    output_ = job.output->isCurrent ? Port::OfElement(circuit, job.output->name, kCard)
                                    : Port::OfOutput(circuit, *job.output, kCard);
    if (job.output->isCurrent) output_->PutGroundAtNegative();
    outputResistance_ = job.rout.value_or(output_->ResistanceOr(1));
  }
  // Wave takes the root of both and divides by it. Without an output the second keeps its default
  // of 1 and passes.
  if (inputResistance_ <= 0 || outputResistance_ <= 0) FatalError("%s: Rin and Rout must be greater than zero", kCard);
}

std::vector<std::string> NetworkParameters::Names() const {
  std::vector<std::string> names = {"Zin", "Yin"};
  if (output_) {
    names.insert(names.end(), {"Zout", "Yout"});
    for (const std::string matrix : {"S", "Y", "Z", "H"}) {
      for (const char* element : {"11", "12", "21", "22"}) names.push_back(matrix + element);
    }
  }
  for (std::string& name : names) name += "(" + source_ + ")";
  return names;
}

void NetworkParameters::AppendValues(std::vector<Complex>& values) const {
  const ComplexVector forward = input_.Drive(circuit_);
  if (!output_) {
    const Complex voltage = input_.Voltage(forward);
    const Complex current = input_.Current(forward, true);
    values.insert(values.end(), {FiniteRatio(voltage, current), FiniteRatio(current, voltage)});
    return;
  }

  const ComplexVector reverse = output_->Drive(circuit_);
  const Response v1{input_.Voltage(forward), input_.Voltage(reverse)};
  // The flag is true just where the solution comes from that port's own Drive, whose stimulus is
  // then part of the current.
  const Response i1{input_.Current(forward, true), input_.Current(reverse, false)};
  const Response v2{output_->Voltage(forward), output_->Voltage(reverse)};
  const Response i2{output_->Current(forward, false), output_->Current(reverse, true)};
  const Response a1 = Wave(v1, i1, inputResistance_, 1);
  const Response a2 = Wave(v2, i2, outputResistance_, 1);

  // No wave runs into a port that is terminated by its resistance.
  values.insert(values.end(),
                {Parameter(v1, i1, a2), Parameter(i1, v1, a2), Parameter(v2, i2, a1), Parameter(i2, v2, a1)});
  AppendMatrix(values, Wave(v1, i1, inputResistance_, -1), Wave(v2, i2, outputResistance_, -1), a1, a2);
  AppendMatrix(values, i1, i2, v1, v2);
  AppendMatrix(values, v1, v2, i1, i2);
  // The causes of H are mixed: the input current and the output voltage.
  AppendMatrix(values, v1, i2, i1, v2);
}

}  // namespace orvane::ORVANE_PRECISION
