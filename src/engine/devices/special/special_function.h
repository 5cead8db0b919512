// The special-function devices A: eight-terminal building blocks of integrated circuits (gates, flip-flops, amplifiers,
// converters and the control cores of switching regulators). Terminal 8 is the common one; 7 is the output and 6 the
// complementary output; 1 to 5 are inputs whose roles depend on the type.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/devices/behavioral/bound_expr.h"

namespace orvane::ORVANE_PRECISION {

enum SpecialType : unsigned {
  kAnd = 0x1,
  kOr = 0x2,
  kSchmitt = 0x4,
  kXor = 0x8,
  kSrFlop = 0x10,
  kDFlop = 0x20,
  kAmp = 0x40,
  kOta = 0x80,
  kTimer = 0x100,
  kVaristor = 0x200,
  kSwitchyard = 0x400,
  kOscillator = 0x800,
  kCycle = 0x1000,
  kModulator = 0x2000,
  kDac5 = 0x4000,
  kCounter = 0x8000,
  kSampleHold = 0x10000,
  kPhaseDetector = 0x20000,
  kSpiDac = 0x40000,
  kSmbusDac = 0x80000,

  kDigitalGroup = kAnd | kOr | kSchmitt | kXor | kSrFlop | kDFlop | kSwitchyard | kDac5 | kCounter | kSpiDac |
                  kSmbusDac | kTimer | kCycle,
  kDelayedEdgeGroup = kAnd | kOr | kSchmitt | kXor | kSrFlop | kDFlop | kTimer,
  // The controllers are used by the libraries of parts only.
  kControllers = kTimer | kOscillator | kCycle,
};

// The type of a name, 0 when there is none.
unsigned SpecialFunctionTypeBit(std::string_view name);

// Why a logic change was accepted in the present time point.
enum LatchReason : unsigned {
  kHold = 0x2,
  kSet = 0x4,
  kReset = 0x8,
  kClockedHigh = 0x10,
  kClockedLow = 0x20,
  kCleared = 0x40,
  kPreset = 0x80,
  kToggled = 0x100,
  kTimed = 0x400,
  kReferenceEdge = 0x8000,
  kFeedbackEdge = 0x10000,
  kBothEdges = 0x20000,
};

// The delayed edges of a logic output. The state history keeps it for the accepted points.
struct EdgeHistory {
  Real lastTime;     // of the point at which it was accepted
  Real pendingTime;  // when the undelayed value changed; -1: no edge is pending
  int requested;     // the latest undelayed value
  int pendingValue;
  int delayed;  // drives the outputs
  int steer;    // of a switchyard; the feedback level of a phase detector
  int inputLevel;
  Real changeTime;  // of the last output change; -1 at the start
  Real sampleTime;
  Real sampleValue;
  Real sampleValue2;
  Real phase;  // of a modulator
  Real omega;
  int logic;  // undelayed, of the last evaluation
  int dataLevel;
};

struct SpecialFunctionState {
  Charge q6;
  Charge q7;
  Real logic;
  Real forcedTime;  // of the last forced output
  Real sampleTime;
  Real sample;
  Real sample2;
  Real enable;  // hysteresis of the burst or enable input
  Real go;      // and of the go input
  Real s6;      // 0 low to 1 high, or the continuous transfer of the analog types
  Real s7;
  Real clamp6;  // +1 clamped high, -1 low, 0 free
  Real clamp7;
  Real x1;  // the inputs of an ota
  Real x2;
  EdgeHistory edges;
};

struct SpecialFunctionModel : DeviceModel {
  unsigned type = 0;
};

struct SpecialFunctionInstance : DeviceInstance {
  unsigned Type() const { return ModelOf<SpecialFunctionModel>(*this).type; }
  Equation T(int terminal) const { return nodes[terminal - 1]; }
  bool Tied(int terminal) const { return nodes[terminal - 1] == nodes[7]; }
  Real V(const SimCircuit& circuit, int terminal) const { return circuit.Voltage(T(terminal), T(8)); }

  // As the card gives them.
  std::optional<Real> ref, rout, cout, rlow, rhigh, iout, isink, isource, g, vlow, vhigh, tau, trise, tfall, gbw, avol,
      ic, minon, minoff, maxon, td, vt, vh, vtcap, vhcap, rclamp, reciprocal, vtgo, vhgo, vextres, ttol, duty, mark,
      space, tripdt, idischarge, icharge, vtcrow, vhcrow, ioffset, rmux, ierr;
  Real enk = 0, ink = 0, incmk = 0;
  std::optional<int> pseudo;
  bool invburst = false, nobreak = false, areset = false, invgo = false, linear = false, asym = false, fullduty = false,
       forceon = false, div1clk = false;
  std::vector<Real> table;
  std::string eaclk, burst;
  ExpressionPtr enExpr, inExpr, incmExpr, clkoffsetExpr, verrExpr, crowbarExpr, cyclesExpr, offsetExpr, freqmultExpr,
      powerupExpr, foldbackExpr, ibuckExpr;

  // The working values of the set-up.
  Real gLow = 0, gHigh = 0, iLow = 0, iHigh = 0;
  Real clampConductance = 0;
  Real gain = 0;       // the gain factor
  Real halfRange = 0;  // of an ota
  Real lowerGain = 0, lowerHalfRange = 0;
  Real capUpper = 0, capLower = 0;  // thresholds of the timing capacitor
  Real muxConductance = 0;
  Real swing = 0;
  Real tripTime = kInfinity;
  Real edgeTolerance = kInfinity;
  bool internalFlag = false;
  bool icGiven = false;  // by the card, before the set-up normalised it

  struct BoundExpressions {
    BoundExpr en, in, incm, clkoffset, verr, cycles, offset, freqmult, powerup, foldback, ibuck;
  } bound;

  // Cached at the first iteration of each solve.
  struct Inputs {
    Real frequency = 1, offTime = 0, clkoffset = 0, verr = 0, foldback = 1, ibuck = 0;
    int cycles = 0, offset = 0, clockOffset = 0;
    bool enabled = true;
    bool beyondTable = false;
  } inputs;

  // The working words of the load.
  bool changedThisPoint = false;
  bool stateLatched = false;
  unsigned latchReason = 0;
  bool countingEdge = false;
  bool resetRequest = false;
  int position = 0;  // of a counter or cycle controller
  long total = 0;
  int toggleMemory = -1;
  // The serial DACs.
  unsigned shiftRegister = 0;
  int code = 0;
  int bitCount = 0;
  int readbackIndex = 0;
  bool selectSeen = false;
  bool dataLowSeen = false;
  int commandByte = 0;
  int outputByte = 0;
  std::array<bool, 2> phaseEdges{};
  int phaseState = 0;
  EdgeHistory saved{};

  // Of the last load.
  Real total6 = 0, total7 = 0;  // small-signal conductances of the outputs
  Real gm1 = 0, gm2 = 0;
  Real muxInUse = 0;
  Norton capacitor7;
  Real capacitorCurrent = 0;  // of the timing capacitor
  Real resistance = 0;        // of a dac5

  StateSlot<SpecialFunctionState> state;
  ConductanceStamp out6, out7, ct, rext;
  TransconductanceStamp control1, control2;
};

using SpecialFunctionModels = ModelList<SpecialFunctionModel, SpecialFunctionInstance>;

inline const SpecialFunctionState& StateOf(const SpecialFunctionInstance& instance, const SimCircuit& circuit) {
  return circuit.states[instance.state];
}

Real TableValue(const std::vector<Real>& table, Real x, Real* slope = nullptr);

void SpecialFunctionSetup(SpecialFunctionModels& models, SimCircuit& circuit);
void SpecialFunctionReadInputs(SpecialFunctionModels& models, SimCircuit& circuit, WorkerThreadRecord& worker);
void SpecialFunctionLoad(SpecialFunctionModels& models, SimCircuit& circuit, WorkerThreadRecord& worker);
void SpecialFunctionTruncError(SpecialFunctionModels& models, SimCircuit& circuit, WorkerThreadRecord& worker);
void SpecialFunctionAccept(SpecialFunctionModels& models, SimCircuit& circuit);
void SerialDacAccept(SpecialFunctionInstance& instance, const SimCircuit& circuit);
void SpecialFunctionConvergenceTest(SpecialFunctionModels& models, SimCircuit& circuit, WorkerThreadRecord& worker);
void SpecialFunctionAcLoad(SpecialFunctionModels& models, SimCircuit& circuit);
void SpecialFunctionNoise(SpecialFunctionModels& models, const SimCircuit& circuit, NoiseRecord& noise);

// For the steady-state watch. The logic state, which paces an error amplifier:
bool SpecialFunctionStateHigh(const SpecialFunctionInstance& instance, const SimCircuit& circuit);
// What a burst controller puts out: a timer or an oscillator reports whether it is enabled, the others their state.
bool SpecialFunctionOutputHigh(const SpecialFunctionInstance& instance, const SimCircuit& circuit);
// The current into terminal 7 of the output's source, without its clamp, and `ibuck`.
Real SpecialFunctionEvalCurrent(const SpecialFunctionInstance& instance, const SimCircuit& circuit);

}  // namespace orvane::ORVANE_PRECISION
