// The inputs of the special-function devices that are read outside their load: the expressions once a time point,
// and the clock and data of the serial DACs once an accepted point.
#include <algorithm>
#include <cmath>

#include "engine/devices/special/special_function.h"
#include "foundation/numbers.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using I = SpecialFunctionInstance;

// Until then the serial DACs ignore their bus. Outside a transient analysis the time counts as 0,
// so they never get past this.
constexpr Real kDacStartTime = 5e-6;

Real EvaluateInput(BoundExpr& expression, const SimCircuit& circuit, Real fallback) {
  if (!expression) return fallback;
  // The currents have to be fetched first, as the evaluation uses them.
  expression.ReadDeviceCurrents(circuit);
  return expression.Evaluate(circuit);
}

}  // namespace

// The expressions read other devices' currents, which must not change while this is done.
void SpecialFunctionReadInputs(SpecialFunctionModels& models, SimCircuit& circuit, WorkerThreadRecord&) {
  // Later iterations reuse these values, so they stay fixed while the solve converges.
  if (circuit.newtonIteration != 0) return;
  ForEachInstance(models, [&](const SpecialFunctionModel&, I& a) {
    auto& bound = a.bound;
    I::Inputs& inputs = a.inputs;
    if (bound.powerup) inputs.enabled = EvaluateInput(bound.powerup, circuit, 1) > 0.5;
    inputs.foldback = EvaluateInput(bound.foldback, circuit, 1);
    inputs.ibuck = EvaluateInput(bound.ibuck, circuit, 0);
    inputs.clkoffset = EvaluateInput(bound.clkoffset, circuit, 0);
    inputs.verr = EvaluateInput(bound.verr, circuit, 0);
    const unsigned type = a.Type();
    if (type == kCounter) {
      // Adding 0.5 before the cast rounds 3.6 to 4. The cycle controller's count is only
      // truncated, which keeps its special value -1 intact.
      inputs.cycles = static_cast<int>(EvaluateInput(bound.cycles, circuit, 0) + 0.5);
      inputs.offset = bound.offset ? RoundToInt(EvaluateInput(bound.offset, circuit, 0)) : inputs.cycles / 2;
      inputs.clockOffset = RoundToInt(inputs.clkoffset);
    } else if (type == kCycle) {
      inputs.cycles = static_cast<int>(EvaluateInput(bound.cycles, circuit, 0));
    }
    if (type == kTimer) {
      // For a timer this is a factor on times, hence the reciprocal: freqmult = 2 gives 0.5 and
      // halves them. The oscillator keeps the multiplier itself.
      inputs.frequency = bound.freqmult ? 1 / EvaluateInput(bound.freqmult, circuit, 1) : 1;
      if (!a.Tied(2)) {
        // The floor of 1 mV bounds the division: a scaled minoff of 1 us gives 0.5 us at 2 V and
        // at most 1 ms near 0 V.
        const Real v = Max(std::abs(a.V(circuit, 2)), Real{0.001});
        const Real minoff = inputs.frequency * a.minoff.value_or(0);
        inputs.offTime = a.table.empty() ? minoff / v : minoff * TableValue(a.table, v);
      }
    } else if (type == kOscillator) {
      Real frequency = 1;
      if (bound.freqmult) {
        frequency = EvaluateInput(bound.freqmult, circuit, 1);
      } else if (!a.Tied(3)) {
        const Real v = a.V(circuit, 3);
        frequency = v;
        if (!a.table.empty()) {
          frequency = TableValue(a.table, v);
          inputs.beyondTable = v < a.table.front() || v > a.table[a.table.size() - 2];
        }
      }
      inputs.frequency = frequency;
    }
  });
}

// Once for each accepted point, as the levels that the load has kept show the edges since the point before.
void SerialDacAccept(I& a, const SimCircuit& circuit) {
  const EdgeHistory& now = circuit.states[a.state].edges;
  const EdgeHistory& before = circuit.states.Previous(circuit.states[a.state]).edges;
  const Real time = circuit.InMode(kModeTransient) ? circuit.time : 0;
  const bool enabled = a.Tied(4) || a.V(circuit, 4) >= a.ref.value_or(0);
  const bool rising = now.inputLevel && !before.inputLevel;
  const bool falling = !now.inputLevel && before.inputLevel;
  if (a.Type() == kSmbusDac) {
    const bool select = now.steer != 0;
    if (time < kDacStartTime) {
      a.bitCount = 0;
      a.shiftRegister = 0;
      a.commandByte = 0;
      a.outputByte = select ? 128 : 0;
      return;
    }
    if (!enabled) return;
    // Data falling while the clock is high starts a frame, but only when none is in progress.
    const bool start = before.dataLevel && !now.dataLevel && now.inputLevel && a.bitCount == 0;
    if (start) {
      a.bitCount = 1;
    } else if (rising && a.bitCount > 0) {
      a.shiftRegister = (a.shiftRegister << 1) | (now.dataLevel ? 1 : 0);
      // The start counted as 1, so 28 means 27 bits shifted in. From the top they are seven of
      // address, direction, acknowledge, eight of command, acknowledge, eight of data and
      // acknowledge.
      if (++a.bitCount == 28) {
        const unsigned address = (a.shiftRegister >> 20) & 0x7f;
        if (address == (select ? 0x5au : 0x58u)) {
          a.commandByte = static_cast<int>((a.shiftRegister >> 10) & 0xff);
          a.outputByte = static_cast<int>((a.shiftRegister >> 1) & 0xff);
        }
        // A frame for another address is cleared too, so that the next start is recognised.
        a.bitCount = 0;
        a.shiftRegister = 0;
      }
    }
    return;
  }
  if (time <= kDacStartTime || !enabled) return;
  const bool select = now.steer != 0;
  const bool data = now.dataLevel != 0;
  if (!select) a.selectSeen = true;
  if (!data) a.dataLowSeen = true;
  // Until select has been low once, each rising clock steps the code by 4. While data has never
  // been low it wraps from 252 to 0; afterwards data gives the direction and the code stops at 0
  // and 252.
  if (!a.selectSeen) {
    if (!rising) return;
    if (!a.dataLowSeen) {
      a.code = a.code + 4 > 252 ? 0 : a.code + 4;
    } else {
      a.code = data ? std::min(a.code + 4, 252) : std::max(a.code - 4, 0);
    }
  } else if (select) {
    // Select going high drops a partial word but leaves the code as it was.
    a.shiftRegister = 0;
    a.bitCount = 0;
    a.readbackIndex = 0;
  } else {
    if (rising) {
      a.shiftRegister = (a.shiftRegister << 1) | (data ? 1 : 0);
      // The count runs on past 8, so only the first eight bits after select goes low set the code,
      // highest bit first: 10110000 gives 176.
      if (++a.bitCount == 8) {
        a.code = static_cast<int>(a.shiftRegister & 0xff);
        a.shiftRegister = 0;
      }
    }
    if (falling) ++a.readbackIndex;
  }
}

}  // namespace orvane::ORVANE_PRECISION
