/*
 * Runs a compiled program over complex data, one stored point at a time. Compile fills program_
 * and sizes the registers; Evaluate then runs the instructions in order, each leaving its result
 * in a register where later ones find it as an operand. EvaluateAt evaluates the whole expression
 * at two neighbouring points and joins the two results. The registers are scratch space that the
 * next evaluation overwrites.
 */
#include "waveform/expr/complex_wave_expr.h"

#include <algorithm>

#include "waveform/expr/wave_operations.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using Complex = std::complex<double>;

// The frequencies of two steps count as the same when they differ by rounding alone.
bool SameAbscissa(double a, double b) { return std::abs(a - b) <= 1e-12 * std::abs(a + b); }

Complex DifferenceQuotient(const CRawData& data, std::size_t variable, std::size_t a, std::size_t b) {
  const double width = data.AbscissaAt(b) - data.AbscissaAt(a);
  return width == 0 ? 0 : (data.ComplexValue(variable, b) - data.ComplexValue(variable, a)) / width;
}

// A slope spans the neighbours on both sides, cut off at the ends of the step: in a step of points
// 0 to 4, point 2 uses 1 and 3, but point 0 uses 0 and 1. A step of one point has zero width,
// which DifferenceQuotient turns into 0.
Complex ReadAtPoint(const CRawData& data, const WaveInstruction& instruction, std::size_t point) {
  if (instruction.kind == NodeKind::kVariable) return data.ComplexValue(instruction.variable, point);
  const PointRange step = data.StepAround(point);
  return DifferenceQuotient(data, instruction.variable, point > step.first ? point - 1 : point,
                            std::min(point + 1, step.last));
}

// The variable or its slope in the step that the instruction names, at the abscissa x.
Complex ReadInStep(const CRawData& data, const WaveInstruction& instruction, double x) {
  // The step number in an instruction counts from 1, because 0 means that none was named.
  const PointRange step = data.StepRange(instruction.step - 1);
  const std::size_t point = data.FindPoint(step, x);
  const double start = data.AbscissaAt(point);
  // The last point has no successor within the step, so this test must come before anything reads
  // point + 1.
  if (point == step.last || x < start || SameAbscissa(x, start)) return ReadAtPoint(data, instruction, point);
  if (SameAbscissa(x, data.AbscissaAt(point + 1))) return ReadAtPoint(data, instruction, point + 1);
  const Complex slope = DifferenceQuotient(data, instruction.variable, point, point + 1);
  if (instruction.kind == NodeKind::kSlope) return slope;
  return data.ComplexValue(instruction.variable, point) + slope * (x - start);
}

Complex RunInstruction(const CRawData& data, const WaveInstruction& instruction, std::span<const Complex> registers,
                       std::size_t point) {
  const std::vector<NodeId>& operands = instruction.operands;
  switch (instruction.kind) {
    case NodeKind::kConstant: return instruction.value;
    case NodeKind::kOperator: return ApplyWaveOperator(instruction.op, registers[operands[0]], registers[operands[1]]);
    case NodeKind::kCall: return ComplexFunctionValue(instruction.function, registers[operands[0]]);
    default:
      if (point >= data.PointCount()) return 0;
      // The point may belong to another step, so only its abscissa is carried over into the named
      // one.
      if (instruction.step != 0) return ReadInStep(data, instruction, data.AbscissaAt(point));
      return ReadAtPoint(data, instruction, point);
  }
}

}  // namespace

std::string ComplexWaveExpr::Compile(std::string_view text, CRawData& data, const WaveExprOptions& options) {
  const std::string error = program_.Compile(text, WaveLanguage::kComplex, data, options);
  registers_.resize(program_.registerCount);
  return error;
}

Complex ComplexWaveExpr::Evaluate(std::size_t point) const {
  // Stays 0 when there are no instructions, and then the data pointer is not touched either.
  Complex value;
  for (const WaveInstruction& instruction : program_.instructions) {
    value = RunInstruction(*program_.data, instruction, registers_, point);
    registers_[instruction.result] = value;
  }
  return value;
}

Complex ComplexWaveExpr::EvaluateAt(std::size_t point, double x) const {
  const Complex first = Evaluate(point);
  if (!program_.data || point >= program_.data->StepEnd(point)) return first;
  const double x0 = program_.data->AbscissaAt(point);
  const double x1 = program_.data->AbscissaAt(point + 1);
  if (x == x0 || x0 == x1) return first;
  const Complex second = Evaluate(point + 1);
  // Interpolates the result, not the variables: with 2 at x0 = 10 and 6 at x1 = 20, x = 15 gives 2
  // + 4 * 0.5 = 4.
  return x == x1 ? second : first + (second - first) * ((x - x0) / (x1 - x0));
}

}  // namespace orvane
