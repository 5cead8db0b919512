/*
 * Checks which voltages and currents a run stores, given .save, .probe and .print cards, the
 * settings or a user's choice. The fixture builds a small circuit with two levels of subcircuits,
 * and Saved runs a single point with a card and returns the stored names in file order. Later
 * tests change the circuit, the settings or the listener before calling it.
 */
#include "engine/output/output_bench.h"

namespace orvane {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Terminal, row of the device's current and sign: the current of row 0 enters at terminal 0 and
// leaves at terminal 1.
constexpr TerminalCurrentTerm kThrough[] = {{0, 0, 1}, {1, 0, -1}};

// R1 and Q1 at the top; x1 holds R5 between its ports in and out, and x2, whose R7 hangs on x1's port in.
class Selection : public OutputBench {
 protected:
  // The indices tie the lists together: a connection names a port, an instance and a terminal, and
  // the third member of a port is the port outside that it hangs on. A variable marked true is not
  // stored even when a card names it.
  Selection() {
    request = {.variables = {{"out", 0},
                             {"n10", 0},
                             {"n2", 0},
                             {"v1#branch", 0},
                             {"q1#base", 0},
                             {"x1:mid", 0},
                             {"x1:x2:deep", 0},
                             {"secret", 0, true}}};
    circuit.instances = {
        {"r1", {{"I", 0}}, kThrough},
        {.name = "q1", .probes = {{"Ic", 0}, {"Ib", 1}, {"Is", 2}}, .rowNeverFlowing = 2, .isTransistor = true},
        {"r:x1:5", {{"I", 0}}, kThrough},
        {"r:x1:x2:7", {{"I", 0}}, kThrough}};
    circuit.ports = {{"x1", "in"}, {"x1", "out"}, {"x1", "nc"}, {"x1:x2", "p", 0}};
    circuit.connections = {{0, 2, 0}, {1, 2, 1}, {3, 3, 0}};
  }

  std::string Saved(const std::string& card) { return Join(Run({{0, 1}}, {card}).names, " "); }
};

constexpr char kDefaults[] = "V(out) V(n10) V(n2) I(R1) Ic(Q1) Ib(Q1) Ix(x1:IN) Ix(x1:OUT)";

// Names match in either case, and the result follows the circuit's order, not the card's. A star
// stays within its level, so x1:* leaves out x1:x2:deep, and ^ takes names away again. The current
// Is(Q1), marked as not flowing, appears when I(Q1) is asked for but not among the defaults.
TEST_F(Selection, FollowsTheStatements) {
  const std::pair<const char*, const char*> cases[] = {
      {".probe", kDefaults},
      {".save V(out) Ix(x1)", "V(out) Ix(x1:IN) Ix(x1:OUT)"},
      {".print tran V( out , N2 ),I(R1)", "V(out) V(n2) I(R1)"},
      {".save Ic(Q1) r1#branch", "I(R1) Ic(Q1)"},
      {".save I(Q1)", "Ic(Q1) Ib(Q1) Is(Q1)"},
      {".save x1:* I(x1:R*)", "V(x1:mid) I(x1:R5)"},
      {".save V(q1#base) secret Ix(x1:x2)", "V(q1#base) Ix(x1:x2:P)"},
      {".save all ^V(n*) ^Ib(q1) ^Ix(x1)", "V(out) I(R1) Ic(Q1)"},
  };
  for (const auto& [card, names] : cases) EXPECT_EQ(Saved(card), names) << card;
}

TEST_F(Selection, FollowsTheSettings) {
  settings = {.saveSubcircuitNodeVoltages = true,
              .saveSubcircuitDeviceCurrents = true,
              .saveOneCurrentPerDevice = true,
              .saveInternalDeviceVoltages = true};
  EXPECT_EQ(Saved(""), "V(out) V(n10) V(n2) V(q1#base) V(x1:mid) V(x1:x2:deep) I(R1) Ic(Q1) I(x1:R5) I(x1:x2:R7)");
  // Assigning a whole new value puts the four settings above back to their defaults.
  settings = {.saveDeviceCurrents = false};
  EXPECT_EQ(Saved(""), "V(out) V(n10) V(n2)");
}

TEST_F(Selection, APortCurrentSumsTheTerminalsAtEveryDepth) {
  // R5 carries 30 and R7 40. Both enter through port in, R7 by way of x2, while R5 alone leaves
  // through out, hence -30.
  EXPECT_EQ(Run({{0, 1}}, {".save Ix(x1)"}).Records(), (Rows{{30 + 40, -30}}));
  EXPECT_EQ(logText, "Ignoring empty pin current: Ix(x1:nc)\n");
}

TEST_F(Selection, DropsTheElementLettersThatASchematicAdded) {
  request.variables = {{"x§u1:mid", 0}};
  circuit.instances = {{"r§load", {{"I", 0}}}, {"r:x§u1:x§u2:§top", {{"I", 0}}, kThrough}};
  circuit.ports = {{"x§u1", "in"}};
  circuit.connections = {{0, 1, 0}};
  EXPECT_EQ(Saved(".save u1:mid I(Load) I(u1:u2:top) Ix(U1)"), "V(u1:mid) I(Load) I(u1:u2:Top) Ix(u1:IN)");
}

TEST_F(Selection, WithoutAWindowFallsBackToTheDefaults) {
  EXPECT_EQ(Saved(".save V(nosuch)"), kDefaults);
  EXPECT_THAT(logText, StartsWith("Invalid .save command.  Just saving everything...\n"));
  // A veto of everything is an error, unlike a name that is not found.
  EXPECT_THAT(FailureOf([&] { Saved(".save ^* ^I(*)"); }), HasSubstr("Did you veto everything"));
}

// Notes the offer, with ! after a preselected name, and adds the last candidate to the selection;
// the list must not be empty.
struct ChoosingUser : EngineListener {
  RunAnswer ChooseSavedVariables(std::vector<SaveCandidate>& candidates, const std::string&) override {
    for (const SaveCandidate& candidate : candidates) offered += candidate.name + (candidate.preselected ? "! " : " ");
    candidates.back().selected = true;
    return answer;
  }

  std::string offered;
  RunAnswer answer = RunAnswer::kGoOn;
};

TEST_F(Selection, AsksTheUserOnceForAllSteps) {
  ChoosingUser user;
  gui.emplace(&user);
  request.step = {0, 2};
  request.step->label = "r";
  EXPECT_EQ(Saved(".save dialogbox V(n2)"), "r V(n2) Ix(x1:IN) Ix(x1:OUT)");
  request.step->index = 1;
  Plot({{0, 1}});
  // A second question in step 1 would have doubled this text. Devices and subcircuits are offered
  // whole, so choosing Ix(x1) brought both of its port currents.
  EXPECT_EQ(user.offered, "V(out) V(n2)! V(n10) I(Q1) I(R1) Ix(x1) ");
  EXPECT_THAT(logText, HasSubstr("compression artifacts"));

  user.answer = RunAnswer::kStop;
  EXPECT_EQ(FailureOf([&] { Saved(".save V(nosuch)"); }), "Simulation canceled");
}

}  // namespace
}  // namespace orvane
