/*
 * Evaluates a compiled program over real data in blocks of samples. The Evaluate functions and
 * EvaluatePoints cut a request into blocks for Run, which executes each instruction for the whole
 * block before the next one. Samplers fill registers from the data, operators and calls combine
 * registers, and the last result is copied out. A failed table lookup does not stop the run; it
 * sets a flag that EvaluationError reports.
 */
#include "waveform/expr/real_wave_expr.h"

#include <algorithm>

#include "waveform/expr/real_sampler.h"
#include "waveform/expr/wave_operations.h"

namespace orvane {
namespace {

// Each instruction runs over this many samples at once: enough to hide its dispatch, few enough for the cache.
constexpr std::size_t kBlockSize = 256;

// Registers lie one after another, each holding one number per sample: with 256 samples, register
// 2 starts at value 512. This is a view into registers_, so it must be made anew after a resize.
struct Registers {
  double* values;
  std::size_t count;  // Of samples in each.

  double* operator[](NodeId index) const { return values + index * count; }
};

// With the operator known at compile time the loop has no branch.
template <TokenKind op>
void ApplyToAll(const double* a, const double* b, double* out, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) out[k] = ApplyWaveOperator(op, a[k], b[k]);
}

void RunOperator(const WaveInstruction& instruction, Registers registers) {
  const double* a = registers[instruction.operands[0]];
  const double* b = registers[instruction.operands[1]];
  double* out = registers[instruction.result];
  // The four common operators get loops of their own; the rest choose the operator again for each
  // sample.
  switch (instruction.op) {
    case PT_PLUS: return ApplyToAll<PT_PLUS>(a, b, out, registers.count);
    case PT_MINUS: return ApplyToAll<PT_MINUS>(a, b, out, registers.count);
    case PT_TIMES: return ApplyToAll<PT_TIMES>(a, b, out, registers.count);
    case PT_DIVIDE: return ApplyToAll<PT_DIVIDE>(a, b, out, registers.count);
    default:
      for (std::size_t k = 0; k < registers.count; ++k) out[k] = ApplyWaveOperator(instruction.op, a[k], b[k]);
  }
}

// Empty when a table has no segment for its abscissa.
std::optional<double> CallValue(const WaveInstruction& instruction, std::span<const double> arguments) {
  // A slope instruction is known by its kind, so its function is not looked at.
  const bool wantsSlope = instruction.kind == NodeKind::kTableSlope;
  if (!wantsSlope && instruction.function != FunctionCode::kTable)
    return ApplyFunction(instruction.function, arguments);
  const auto lookup = LookUpTable(arguments[0], arguments.subspan(1));
  if (!lookup) return std::nullopt;
  return wantsSlope ? lookup->slope : lookup->value;
}

// False when a table failed.
bool RunCall(const WaveInstruction& instruction, Registers registers) {
  double* out = registers[instruction.result];
  // Functions of one argument need no argument list and cannot fail.
  if (instruction.operands.size() == 1) {
    const double* x = registers[instruction.operands[0]];
    for (std::size_t k = 0; k < registers.count; ++k)
      out[k] = ClampWaveValue(ApplyFunction(instruction.function, x[k]));
    return true;
  }
  bool succeeded = true;
  // One list serves the whole block and is refilled for each sample, which spares an allocation
  // per sample.
  std::vector<double> arguments(instruction.operands.size());
  for (std::size_t k = 0; k < registers.count; ++k) {
    std::ranges::transform(instruction.operands, arguments.begin(), [&](NodeId index) { return registers[index][k]; });
    const std::optional<double> value = CallValue(instruction, arguments);
    // One failure marks the block, but the loop goes on: the failing sample becomes 0 and the
    // others keep their values.
    succeeded &= value.has_value();
    out[k] = ClampWaveValue(value.value_or(0));
  }
  return succeeded;
}

}  // namespace

std::string RealWaveExpr::Compile(std::string_view text, CRawData& data, const WaveExprOptions& options) {
  // The flag is cleared only here, so a failure stays on record through later evaluations until
  // the next compilation.
  tableFailed_ = false;
  return program_.Compile(text, WaveLanguage::kReal, data, options);
}

double RealWaveExpr::Evaluate(std::size_t point, double x) const {
  double value = 0;
  // A block of one sample; its pointers to the parameters need to last only for this call.
  Run({.count = 1, .points = &point, .x = &x}, &value);
  return value;
}

void RealWaveExpr::Evaluate(std::span<const std::size_t> points, std::span<const double> x,
                            std::span<double> values) const {
  // The length of `values` decides, so `points` and `x` must be at least as long. 600 samples run
  // as 256, 256 and 88.
  for (std::size_t done = 0; done < values.size(); done += kBlockSize) {
    Run({.count = std::min(kBlockSize, values.size() - done), .points = &points[done], .x = &x[done]}, &values[done]);
  }
}

void RealWaveExpr::EvaluatePoints(std::size_t first, std::span<double> values) const {
  for (std::size_t done = 0; done < values.size(); done += kBlockSize) {
    // Leaving out `points` tells the samplers that these are consecutive stored points, which
    // allows direct copying.
    Run({.count = std::min(kBlockSize, values.size() - done), .firstPoint = first + done}, &values[done]);
  }
}

std::string_view RealWaveExpr::EvaluationError() const {
  return tableFailed_ ? "Trouble finding ordinate in table.  Points must be in monotonic order." : "";
}

void RealWaveExpr::Run(const SampleBlock& block, double* values) const {
  // Without a program there may be no data set either, so this must come before program_.data is
  // dereferenced.
  if (program_.instructions.empty()) {
    std::fill_n(values, block.count, 0.0);
    return;
  }
  // The storage only grows. Five registers need 1280 values for a block of 256, and a final block
  // of 88 uses the first 440 of them. The pointer below is taken afterwards because growing may
  // move the storage.
  registers_.resize(std::max(registers_.size(), program_.registerCount * block.count));
  const Registers registers = {registers_.data(), block.count};
  const CRawData& data = *program_.data;
  for (const WaveInstruction& instruction : program_.instructions) {
    double* out = registers[instruction.result];
    switch (instruction.kind) {
      // Constants are stored as complex numbers, of which real data uses the real part.
      case NodeKind::kConstant: std::fill_n(out, block.count, instruction.value.real()); break;
      case NodeKind::kVariable: SampleValues(data, instruction.variable, instruction.step, block, out); break;
      case NodeKind::kSlope: SampleSlopes(data, instruction.variable, instruction.step, block, out); break;
      case NodeKind::kOperator: RunOperator(instruction, registers); break;
      case NodeKind::kCall:
      case NodeKind::kTableSlope: tableFailed_ |= !RunCall(instruction, registers); break;
    }
  }
  // The last instruction computes the expression itself; those before it are its parts.
  std::copy_n(registers[program_.instructions.back().result], block.count, values);
}

}  // namespace orvane
