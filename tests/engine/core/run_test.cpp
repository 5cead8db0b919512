#include <gmock/gmock.h>
#include <sched.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "engine/kit/simulate.h"
#include "engine/run/op_table.h"
#include "engine/run/thread_choice.h"
#include "engine/run/thread_team.h"
#include "support/full_disk.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

const std::string kLowPass = "V1 in 0 SINE(0 1 1k)\n R1 in out 1k\n C1 out 0 100n\n";

TEST(Run, LogHasTheTitleFirstAndTheFiguresLast) {
  const SimResult result = Simulate(kLowPass + ".options nosuch=1 method=Gear\n .tran 1m");
  EXPECT_THAT(result.log, StartsWith("Circuit: A test\n"));
  EXPECT_THAT(result.log, HasSubstr("unknown option \"nosuch\""));
  EXPECT_THAT(result.log, ContainsRegex("threads = 1\nmethod = gear\nsolver = Normal\nmatrix = [a-z ]+\n$"));
  EXPECT_EQ(result.Figure("unknowns"), 3);
  EXPECT_EQ(result.Figure("points"), result.Raw().PointCount());
}

TEST(Run, BadRequestsEndWithAMessageThatNamesTheCulprit) {
  const std::pair<const char*, const char*> cases[] = {
      {"Va a 0 1\n L1 a b 1m Rser=0\n Vb b 0 2\n Vc c a 1\n .op", "loop: Va, L1, Vb."},
      {"Va a 0 1\n Vb a 0 2\n .tran 1m uic", "Va, Vb"},
      {"I1 0 a 1\n R1 a 0 1\n R2 a 0 -1\n .op", "singular: check node \"a\""},
      {"V1 a 0 1\n .dc V2 0 1 1", "\"V2\""},
      {"V1 a 0 1\n .dc temp -300 0 10", "absolute zero"},
      {"V1 a 0 1\n .tf V(b) V1", "Unknown node \"b\""},
      {"V1 a 0 1\n C1 a 0 1\n .noise V(a) C1 list 1", "C1 is not an independent source"},
      {"V1 a 0 1\n CLoad a 0 1\n .noise V(a) CLoad list 1", "CLoad is not an independent source"},
      {"V1 a 0 1\n TLine a 0 b 0 td=1n\n R1 b 0 1\n .tran 1n", "TLine: transmission line Z0 must be given"},
      {"V1 a 0 1\n .options reltol=0\n .op", "reltol"},
      {"V1 a 0 1\n .options method=euler\n .op", "euler"},
      {"V1 a 0 1\n .tran 0 1 0 1e-20", "can't reach"},
  };
  for (const auto& [cards, message] : cases) {
    const SimResult result = Simulate(cards);
    EXPECT_FALSE(result.ok) << cards;
    EXPECT_THAT(result.errorText, HasSubstr(message));
    EXPECT_THAT(result.log, HasSubstr("Fatal Error: " + result.errorText));
  }
}

// Every level that a card may name has its model; one that none takes is named and refused.
TEST(Run, EveryLevelOfAModelCardHasItsModel) {
  const auto run = [](const char* element, const char* model) {
    return Simulate(Format("V1 a 0 1\n %s\n .model m %s\n .op", element, model));
  };
  for (const int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 14, 49, 54, 73}) {
    const SimResult result = run("M1 a a 0 0 m", Format("nmos level=%d", level).c_str());
    EXPECT_THAT(result.errorText, Not(HasSubstr("not available"))) << level;
  }
  for (const int level : {1, 2, 4, 6, 9, 504}) {
    const SimResult result = run("Q1 a a 0 m", Format("npn level=%d", level).c_str());
    EXPECT_THAT(result.errorText, Not(HasSubstr("not available"))) << level;
  }
  const SimResult unknown = run("M1 a a 0 0 m", "pmos level=10");
  EXPECT_FALSE(unknown.ok);
  EXPECT_THAT(unknown.errorText, HasSubstr("Unknown MOS level: 10"));
}

TEST(Run, GivesTheSameBitsAgainAlsoAfterAFailure) {
  const Waveform first = Simulate(kLowPass + ".tran 2m").Trace("V(out)");
  EXPECT_FALSE(Simulate(kLowPass + "V2 in 0 1\n .tran 2m").ok);
  const Waveform second = Simulate(kLowPass + ".tran 2m").Trace("V(out)");
  EXPECT_EQ(first.x, second.x);
  EXPECT_EQ(first.y, second.y);
}

TEST(Run, GivesTheSameBitsOnAnyNumberOfThreads) {
  std::string cards = ".model bent cap vc1=0.3\n V1 n0 0 SINE(0 1 1meg)\n .save V(n7)\n .tran 0 1u 0 50n\n";
  for (int i = 1; i <= 1600; ++i)
    cards += Format("R%d n%d n%d %d\n C%d n%d n7 bent 1p\n", i, i / 2, i + 7, i, i, i + 7);
  cards += "Ra n0 n1 1\n Rb n1 n2 1\n Rc n2 n3 1\n Rd n3 n4 1\n Re n4 n5 1\n Rf n5 n6 1\n Rg n6 n7 1\n";
  const SimResult alone = Simulate(cards, {.settings = {.maxThreads = 1}});
  const SimResult shared = Simulate(cards, {.settings = {.maxThreads = 3}});
  EXPECT_EQ(shared.Figure("threads"), 3);
  EXPECT_EQ(alone.Trace("V(n7)").y, shared.Trace("V(n7)").y);

  // Behavioral sources that read other devices' currents and keep memories, diodes and the transitions of load steps.
  std::string mixed = ".model d d cjo=1p\n V1 in 0 SINE(0 2 1meg)\n R0 in a0 10\n .save V(a1500) I(I1)\n";
  for (int i = 1; i <= 1500; ++i) {
    mixed += Format("R%d a%d a%d 10\n B%d a%d 0 I=idt(I(R%d))*1e3+ddt(V(a%d))*1p\n D%d a%d 0 d\n", i, i - 1, i, i, i, i,
                    i, i, i);
  }
  mixed += "I1 a1500 0 10u step=(0,1m,2m) load\n .options stepslewrate=1k\n .tran 0 3u 0 20n step\n";
  const SimResult mixedAlone = Simulate(mixed, {.settings = {.maxThreads = 1}});
  const SimResult mixedShared = Simulate(mixed, {.settings = {.maxThreads = 3}});
  EXPECT_EQ(mixedShared.Figure("threads"), 3);
  EXPECT_EQ(mixedAlone.Trace("V(a1500)").y, mixedShared.Trace("V(a1500)").y);
  EXPECT_EQ(mixedAlone.Trace("I(I1)").y, mixedShared.Trace("I(I1)").y);

  // Rings of inverters whose states are large enough for the threads to copy them in the first loads of each point.
  std::string rings = ".model n nmos vto=.7 kp=200u lambda=.02\n .model p pmos vto=-.7 kp=160u lambda=.02\n"
                      " Vdd vdd 0 3.3\n .save V(n0_0) V(n999_2)\n .tran 0 0.5n 0 30p\n";
  for (int ring = 0; ring < 1000; ++ring) {
    for (int stage = 0; stage < 5; ++stage) {
      rings += Format("Mn%d_%d n%d_%d n%d_%d 0 0 n\n Mp%d_%d n%d_%d n%d_%d vdd vdd p\n C%d_%d n%d_%d 0 100f\n"
                      " .ic V(n%d_%d)=%d\n",
                      ring, stage, ring, stage, ring, (stage + 4) % 5, ring, stage, ring, stage, ring, (stage + 4) % 5,
                      ring, stage, ring, stage, ring, stage, 3 * (stage % 2));
    }
  }
  const SimResult ringsAlone = Simulate(rings, {.settings = {.maxThreads = 1}});
  const SimResult ringsShared = Simulate(rings, {.settings = {.maxThreads = 3}});
  EXPECT_EQ(ringsShared.Figure("threads"), 3);
  for (const char* trace : {"V(n0_0)", "V(n999_2)"}) EXPECT_EQ(ringsAlone.Trace(trace).y, ringsShared.Trace(trace).y);
}

// The operating point of thousands of devices lists their currents in parts, on several threads: the same variables
// in the same order, with the same values, as on one.
TEST(Run, ListsTheSameVariablesOnAnyNumberOfThreads) {
  std::string cards = ".model d d is=1f\n V1 a0 0 5\n .op\n";
  for (int i = 1; i <= 2500; ++i) cards += Format("R%d a%d a%d 1k\n D%d a%d 0 d\n", i, i - 1, i, i, i);
  const auto listing = [&](int threads) {
    const SimResult result = Simulate(cards, {.settings = {.maxThreads = threads}});
    EXPECT_EQ(result.Figure("threads"), threads);
    std::vector<std::pair<std::string, double>> variables;
    for (const RawVariable& variable : result.Raw().Variables()) {
      variables.emplace_back(variable.name, result.Op(variable.name));
    }
    return variables;
  };
  const auto alone = listing(1);
  EXPECT_EQ(alone.size(), 2501 + 5001);
  EXPECT_EQ(listing(4), alone);
}

// On several threads the operating point's file of a transient is written while the transient goes on: the bytes of
// one thread's file, and a write that fails still ends the run with its message.
TEST(Run, WritesTheOperatingPointsFileBesideTheTransient) {
  std::string cards = ".model d d is=1f\n V1 a0 0 SINE(0 5 1meg)\n .save V(a1)\n .tran 0 1u 0 50n\n";
  for (int i = 1; i <= 2500; ++i) cards += Format("R%d a%d a%d 1k\n D%d a%d 0 d\n", i, i - 1, i, i, i);
  const auto opFile = [&](int threads) {
    const SimResult result = Simulate(cards, {.settings = {.maxThreads = threads}});
    EXPECT_TRUE(result.ok) << result.errorText;
    EXPECT_EQ(result.Figure("threads"), threads);
    std::string bytes = result.folder->Read("test.op.raw");
    const size_t date = bytes.find("\nDate: ");
    if (date != std::string::npos) bytes.erase(date, bytes.find('\n', date + 1) - date);
    return bytes;
  };
  const std::string alone = opFile(1);
  EXPECT_GT(alone.size(), 100'000u);
  EXPECT_EQ(opFile(3), alone);
  // The threads that load the instances read their currents, each job those of its piece of the loads and a part of
  // the kinds outside them: here diodes of seven models of unlike sizes take turns, with resistors among them.
  const std::string oneModel = std::exchange(cards, ".model d0 d is=1f\n V1 a0 0 SINE(0 5 1meg)\n .tran 0 1u 0 50n\n");
  for (int i = 1; i < 7; ++i) cards += Format(".model d%d d is=%df n=1.%d\n", i, i + 1, i);
  for (int i = 1; i <= 2500; ++i) {
    cards += Format("R%d a%d a%d 1k\n D%d a%d 0 d%d\n", i, i - 1, i, i, i, (i + i / 3) % 7);
  }
  EXPECT_EQ(opFile(3), opFile(1));
  cards = oneModel;

  // A window reads the file as soon as the transient's waveform opens: it must be whole by then.
  struct OpeningWaveform : EngineListener {
    LiveReply LoadLiveDisplay() override {
      ++loads;
      opFile = folder->Read("test.op.raw");
      return {};
    }
    std::shared_ptr<ScratchFolder> folder = std::make_shared<ScratchFolder>();
    std::string opFile;
    int loads = 0;
  } window;
  EngineGuiFlags gui{&window};
  const SimResult followed = Simulate(cards, {.settings = {.maxThreads = 3}, .gui = &gui, .folder = window.folder});
  ASSERT_TRUE(followed.ok) << followed.errorText;
  ASSERT_GT(window.loads, 0);
  EXPECT_EQ(window.opFile, followed.folder->Read("test.op.raw"));

  const FullDisk disk(alone.size() / 2);
  EXPECT_THAT(Simulate(cards, {.settings = {.maxThreads = 3}}).errorText, HasSubstr("Full?"));
}

// Rings of five inverters with 100 fF loads on one supply, each started from alternate levels.
std::string InverterRings(int rings) {
  std::string cards = ".model n nmos vto=.7 kp=200u\n .model p pmos vto=-.7 kp=160u\n Vdd vdd 0 3.3\n";
  for (int ring = 0; ring < rings; ++ring) {
    for (int stage = 0; stage < 5; ++stage) {
      const std::string in = Format("n%d_%d", ring, (stage + 4) % 5), out = Format("n%d_%d", ring, stage);
      cards += Format("Mn%s %s %s 0 0 n\n Mp%s %s %s vdd vdd p\n C%s %s 0 100f\n .ic V(%s)=%g\n", out, out, in, out, out,
                      in, out, out, out, 3.3 * (stage % 2));
    }
  }
  return cards;
}

// Rings of inverters: many pieces of one kind's pass and a matrix of many blocks, in every way of solving it.
TEST(Run, GivesTheSameBitsForEveryThreadCountAndMatrixMode) {
  std::string cards = InverterRings(400);
  cards += ".save V(n0_0) V(n399_4) I(Vdd)\n .tran 0 2n 0 30p\n";
  const auto run = [&](int threads, MatrixCompilerMode mode) {
    return Simulate(cards, {.settings = {.maxThreads = threads, .matrixCompilerMode = mode}});
  };
  const SimResult first = run(1, MatrixCompilerMode::kOff);
  for (const MatrixCompilerMode mode : {MatrixCompilerMode::kOff, MatrixCompilerMode::kPseudoCode,
                                        MatrixCompilerMode::kObjectCode}) {
    for (const int threads : {1, 8}) {
      const SimResult result = run(threads, mode);
      for (const char* trace : {"V(n0_0)", "V(n399_4)", "I(Vdd)"}) {
        SCOPED_TRACE(testing::Message() << trace << " in mode " << static_cast<int>(mode) << " on " << threads);
        EXPECT_EQ(result.Trace(trace).x, first.Trace(trace).x);
        EXPECT_EQ(result.Trace(trace).y, first.Trace(trace).y);
      }
    }
  }
}

// Rings whose steps the truncation error alone chooses, rejecting some. On several threads the loaders of each
// iteration after a point's first estimate the error of what they have just loaded, and the iteration that converges
// must find what the estimate after it finds on one thread.
TEST(Run, TakesAndRejectsTheSameStepsOnAnyNumberOfThreads) {
  const std::string cards = InverterRings(400) + ".save V(n0_0) V(n399_4)\n .tran 0 4n 0 200p\n";
  const SimResult alone = Simulate(cards, {.settings = {.maxThreads = 1}});
  EXPECT_GT(alone.Figure("rejected"), 0);
  for (const int threads : {3, 8}) {
    const SimResult shared = Simulate(cards, {.settings = {.maxThreads = threads}});
    EXPECT_GT(shared.Figure("threads"), 1);
    EXPECT_EQ(shared.Figure("rejected"), alone.Figure("rejected")) << threads;
    for (const char* trace : {"V(n0_0)", "V(n399_4)"}) {
      SCOPED_TRACE(testing::Message() << trace << " on " << threads);
      EXPECT_EQ(shared.Trace(trace).x, alone.Trace(trace).x);
      EXPECT_EQ(shared.Trace(trace).y, alone.Trace(trace).y);
    }
  }
}

// Rings tied pairwise by capacitors listed after all the rest: the first node of a ring is reached by its transistors,
// its own capacitor and its tie, which lie in pieces far apart yet too few to be summed, so the later pieces' stamps
// there must come through their batches in the order of one thread. Two additions to a node come out alike in either
// order; three need not.
TEST(Run, GivesTheSameBitsWhereThreePiecesReachAnElement) {
  std::string cards = ".model n nmos vto=.7 kp=200u\n .model p pmos vto=-.7 kp=160u\n Vdd vdd 0 3.3\n";
  constexpr int kRings = 400;
  for (int ring = 0; ring < kRings; ++ring) {
    for (int stage = 0; stage < 5; ++stage) {
      const std::string in = Format("n%d_%d", ring, (stage + 4) % 5), out = Format("n%d_%d", ring, stage);
      cards += Format("Mn%s %s %s 0 0 n\n Mp%s %s %s vdd vdd p\n C%s %s 0 %df\n .ic V(%s)=%g\n", out, out, in, out, out,
                      in, out, out, 90 + (ring * 7 + stage) % 23, out, 3.3 * (stage % 2));
    }
  }
  for (int ring = 0; ring < kRings / 2; ++ring) {
    cards += Format("Cx%d n%d_0 n%d_0 %df\n", ring, ring, ring + kRings / 2, 10 + ring % 17);
  }
  cards += ".save V(n0_0) V(n137_0) V(n399_0)\n .tran 0 1n 0 30p\n";
  const SimResult alone = Simulate(cards, {.settings = {.maxThreads = 1}});
  for (const int threads : {3, 8}) {
    const SimResult shared = Simulate(cards, {.settings = {.maxThreads = threads}});
    EXPECT_GT(shared.Figure("threads"), 1);
    for (const char* trace : {"V(n0_0)", "V(n137_0)", "V(n399_0)"}) {
      SCOPED_TRACE(testing::Message() << trace << " on " << threads);
      EXPECT_EQ(shared.Trace(trace).x, alone.Trace(trace).x);
      EXPECT_EQ(shared.Trace(trace).y, alone.Trace(trace).y);
    }
  }
}

// Cells that all reach one supply node, whose loads there add to a sum of each piece: what else reaches the node
// through the same stamps (the fixed stamps of a diode's series resistance, the small-signal analysis) must still
// reach the node itself. The same as one cell of as many devices in parallel.
TEST(Run, ASupplyThatEveryPieceReachesGetsEveryStamp) {
  const std::string common = ".model n nmos vto=.7 kp=200u\n .model p pmos vto=-.7 kp=160u\n .model d d is=1f rs=50\n"
                             " V1 in 0 3.3 ac 1\n Rs in vdd 1\n Vg g 0 1.6\n .ac lin 3 1k 1meg\n";
  constexpr int kCells = 1200;
  std::string cells = common;
  for (int i = 0; i < kCells; ++i) {
    cells += Format("Mn%d o%d g 0 0 n\n Mp%d o%d g vdd vdd p\n D%d vdd k%d d\n R%d k%d 0 10k\n", i, i, i, i, i, i, i, i);
  }
  const SimResult many = Simulate(cells, {.settings = {.maxThreads = 3}});
  EXPECT_EQ(many.Figure("threads"), 3);
  const SimResult one = Simulate(common + Format("Mn o g 0 0 n m=%d\n Mp o g vdd vdd p m=%d\n D1 vdd k d m=%d\n"
                                                 " Rk k 0 %g\n",
                                                 kCells, kCells, kCells, 10e3 / kCells));
  ASSERT_LT(std::abs(one.Ac("V(vdd)", 0)), 0.99);  // The cells draw a current worth measuring.
  for (size_t point = 0; point < 3; ++point) {
    EXPECT_LT(std::abs(many.Ac("V(vdd)", point) - one.Ac("V(vdd)", point)), 1e-6) << point;
    EXPECT_LT(std::abs(many.Ac("V(o7)", point) - one.Ac("V(o)", point)), 1e-6) << point;
    EXPECT_LT(std::abs(many.Ac("V(k7)", point) - one.Ac("V(k)", point)), 1e-6) << point;
  }
}

// A shared pass cuts each model of each kind into shares: every instance must be in exactly one, on one thread too.
// Cells of two diode models (their instances lie in interleaved runs) and capacitors: a cell whose diode or capacitor
// were left out or loaded twice would end elsewhere than its like.
TEST(Run, ASharedPassLoadsEveryInstanceOnce) {
  std::string cards = ".model d1 d is=1f\n .model d2 d is=1p\n V1 in 0 PULSE(0 1 0 1n 1n 1 2)\n .save";
  constexpr int kCells = 1800;
  for (int i = 0; i < kCells; ++i) cards += Format(" V(a%d)", i);
  cards += "\n";
  for (int i = 0; i < kCells; ++i) {
    cards += Format("R%d in a%d 1k\n D%d a%d 0 d%d\n C%d a%d 0 1p\n", i, i, i, i, 1 + i % 2, i, i);
  }
  cards += ".tran 0 3n 0 0.1n\n";
  const SimResult alone = Simulate(cards, {.settings = {.maxThreads = 1}});
  const SimResult shared = Simulate(cards, {.settings = {.maxThreads = 3}});
  EXPECT_EQ(shared.Figure("threads"), 3);
  const Waveform first = alone.Trace("V(a0)"), second = alone.Trace("V(a1)");
  ASSERT_GT(std::abs(first.y.back() - second.y.back()), 1e-3);
  for (int i = 0; i < kCells; ++i) {
    const Waveform& like = i % 2 == 0 ? first : second;
    for (const SimResult* result : {&alone, &shared}) {
      const std::vector<double> trace = result->Trace(Format("V(a%d)", i)).y;
      ASSERT_EQ(trace.size(), like.y.size()) << i;
      for (size_t point = 0; point < trace.size(); ++point) {
        ASSERT_NEAR(trace[point], like.y[point], 1e-9) << "cell " << i << " point " << point;
      }
    }
  }
}

TEST(Run, AlternateSolverKeepsDigitsThatTheNormalOneLoses) {
  const std::string cards = "I1 0 a 1n\n R1 a b 1u\n R2 b 0 1g\n .op";
  EXPECT_GT(std::abs(Simulate(cards).Op("V(b)") - 1), 1e-2);
  EXPECT_NEAR(Simulate(cards, {.settings = {.solver = Solver::kAlternate}}).Op("V(b)"), 1, 1e-4);
}

TEST(Run, FailsOnAFullDisk) {
  const FullDisk disk(4000);
  EXPECT_THAT(Simulate(kLowPass + ".tran 10m").errorText, HasSubstr("Full?"));
}

// Acts on the run from within it, when its second step begins.
struct SecondStepListener : EngineListener {
  void ShowStepProgress(const std::string& description) override {
    if (description == "r=2") atSecondStep();
  }
  void RefreshStatus() override { onRefresh(); }
  void RunFinished() override { finished = true; }

  std::function<void()> atSecondStep;
  std::function<void()> onRefresh = [] {};
  bool finished = false;
};

class SteppedRun : public testing::Test {
 protected:
  SimResult Run() { return Simulate(kLowPass + "R2 in 0 {r}\n .step param r 1 4 1\n .tran 1m", {.gui = &gui}); }

  SecondStepListener listener;
  EngineGuiFlags gui{&listener};
};

// Halt while the port currents are compiled asks to skip them, which stops the run; outside that step it cancels.
TEST(Run, ASkippedPortCurrentStepStopsTheRun) {
  const std::string cards = kLowPass + "X1 in out pair\n .subckt pair a b\n R1 a b 1k\n .ends\n .tran 1m\n";
  EngineListener listener;
  EngineGuiFlags gui{&listener};
  gui.skipRequested = true;
  const SimResult skipped = Simulate(cards, {.gui = &gui});
  EXPECT_FALSE(skipped.ok);
  EXPECT_EQ(skipped.errorText, "Simulation canceled");
  EXPECT_FALSE(gui.skippableStep);
  EXPECT_FALSE(gui.skipRequested);
  EngineGuiFlags untouched{&listener};
  EXPECT_TRUE(Simulate(cards, {.gui = &untouched}).ok);
}

TEST_F(SteppedRun, CancelKeepsWhatWasComputed) {
  listener.atSecondStep = [&] { gui.Cancel(); };
  const SimResult result = Run();
  EXPECT_TRUE(listener.finished);
  EXPECT_THAT(result.log, HasSubstr("Canceled per user request"));
  EXPECT_EQ(result.Trace("V(out)").x.back(), 1e-3);
  EXPECT_LT(result.Raw().PointCount(), 1100);
}

TEST_F(SteppedRun, QuitEndsAfterThePresentStep) {
  listener.atSecondStep = [&] { gui.stepRunQuitRequested = gui.stepRunQuitAllowed.load(); };
  const SimResult result = Run();
  EXPECT_EQ(result.Raw().CountSteps(), 2);
  EXPECT_EQ(result.Trace("V(out)", 1).x.back(), 1e-3);
}

TEST_F(SteppedRun, PauseWaitsUntilResumed) {
  std::string status;
  std::jthread resumer;
  listener.atSecondStep = [&] { gui.SetPaused(true); };
  listener.onRefresh = [&] {
    status = gui.StatusText();
    resumer = std::jthread([&] { gui.SetPaused(false); });
  };
  EXPECT_EQ(Run().Raw().CountSteps(), 4);
  EXPECT_EQ(status, "<< Simulation Paused >>");
}

// A lone operating point lets go of the window, whose waveforms of an earlier run it does not continue; a stepped one
// and every other analysis keep it to the end.
TEST(RunWindow, ALoneOperatingPointLetsGoOfIt) {
  struct DetachCounter : EngineListener {
    void Detach() override { ++detached; }
    void RunFinished() override { ++finished; }
    int detached = 0, finished = 0;
  };
  const struct {
    std::string cards;
    int detached;
  } cases[] = {{".op", 1}, {".op\n.step param r 1 2 1\nR2 out 0 {r}", 0}, {".tran 1m", 0}, {".op\n.tran 1m", 0}};
  for (const auto& [cards, detached] : cases) {
    DetachCounter listener;
    EngineGuiFlags gui{&listener};
    EXPECT_TRUE(Simulate(kLowPass + cards, {.gui = &gui}).ok) << cards;
    EXPECT_EQ(listener.detached, detached) << cards;
    EXPECT_EQ(listener.finished, 1 - detached) << cards << ": nothing is sent once it has let go";
    EXPECT_EQ(gui.HasWindow(), detached == 0) << cards;
  }
}

TEST(ThreadTeam, HandsOnAHelpersExceptionAndStaysUsable) {
  ThreadTeam team(10);
  // Two fail in even rounds, the later of them alone in odd ones: none is left over from the round before.
  for (int round = 0; round < 20; ++round) {
    try {
      team.Run(4, 4, [&](int number) {
        if (number == 2 && round % 2 == 0) throw std::runtime_error("two");
        if (number == 3) throw std::runtime_error("three");
      });
      ADD_FAILURE() << "no exception in round " << round;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), round % 2 == 0 ? "two" : "three") << "the lowest number's, in round " << round;
    }
  }
  team.Run(4, 2, [](int) {});
  std::atomic<int> sum = 0;
  team.Run(3, 40, [&](int number) { sum += number + 1; });
  EXPECT_EQ(sum, 820) << "each job once";
}

// Runs of any length, empty ones too, while the threads that finish first take the jobs of the others from behind.
TEST(ThreadTeam, DoesEachJobOnceInRunsOfTheCallersChoice) {
  ThreadTeam team(10);
  const int runEnds[] = {0, 1, 1, 37, 40};
  for (int round = 0; round < 200; ++round) {
    std::vector<std::atomic<int>> done(40);
    team.Run(runEnds, [&](int number) {
      if (number == 5) std::this_thread::sleep_for(std::chrono::microseconds(50));
      ++done[number];
    });
    for (int number = 0; number < 40; ++number) ASSERT_EQ(done[number], 1) << number << " in round " << round;
  }
}

// A round that outlasts the running thread's spin, and gaps longer than the helpers' spin, after which they sleep. A
// lost wake-up hangs this.
TEST(ThreadTeam, WakesAfterLongJobsAndLongGaps) {
  ThreadTeam team(10);
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> sum = 0;
    team.Run(4, 8, [&](int number) {
      if (number == 7 - round % 4) std::this_thread::sleep_for(std::chrono::milliseconds(3));
      sum += number + 1;
    });
    ASSERT_EQ(sum, 36) << "round " << round;
    if (round % 5 == 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Each job of a round waits until every thread of the round holds one, so the round ends only if every helper that it
// needs wakes for it. More threads than processors keep the helpers from spinning: they sleep before every round, and
// those that smaller rounds leave out sleep through those rounds and must still wake for the next one that needs
// them. A job that no helper takes in time fails the round rather than hanging it.
TEST(ThreadTeam, WakesEverySleepingHelperThatARoundNeeds) {
  ThreadTeam team(1);
  const int sizes[] = {ThreadTeam::kMostThreads, 3, 2, ThreadTeam::kMostThreads, 17, 1, 40, ThreadTeam::kMostThreads};
  for (int round = 0; round < 60; ++round) {
    const int threads = sizes[round % std::size(sizes)];
    std::vector<std::atomic<int>> done(threads);
    std::atomic<int> holding = 0;
    std::atomic<bool> gaveUp = false;
    team.Run(threads, threads, [&](int number) {
      ++holding;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (holding < threads && !gaveUp) {
        if (std::chrono::steady_clock::now() > end) gaveUp = true;
        std::this_thread::yield();
      }
      ++done[number];
    });
    ASSERT_FALSE(gaveUp) << "a helper slept through round " << round << " of " << threads << " threads";
    for (int number = 0; number < threads; ++number) ASSERT_EQ(done[number], 1) << number << " in round " << round;
  }
}

// Threads that the system keeps on one processor are seen on one; a round of one thread tells nothing.
TEST(ThreadTeam, TellsOnHowManyProcessorsARoundRan) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  {
    ThreadTeam team(1000);  // Its helpers inherit the one processor.
    EXPECT_EQ(team.LastSpread().threads, 0);
    team.Run(3, 30, [](int) {});
    team.Run(1, 30, [](int) {});
    EXPECT_EQ(team.LastSpread().threads, 3);
    EXPECT_EQ(team.LastSpread().processors, 1);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// Feeds a choice the time that each number of threads takes; returns the numbers it asked for, in order, until settled.
std::vector<int> TrialsOf(ThreadChoice& choice, const std::function<double(int threads, int pass)>& seconds) {
  std::vector<int> asked;
  while (!choice.Settled() && asked.size() < 100) {
    asked.push_back(choice.Next());
    choice.Record(seconds(asked.back(), static_cast<int>(asked.size())));
  }
  return asked;
}

TEST(ThreadChoice, TakesTurnsAndDropsANumberThatIsClearlySlower) {
  struct Case {
    int most;
    std::function<double(int, int)> seconds;
    std::vector<int> asked;
    int chosen;
  };
  int last = 0;
  const std::vector<Case> cases = {
      // Turns of three passes, the first of which warms up. One and two are given up after a turn each; four and
      // eight take two turns.
      {8, [](int threads, int) { return 8.0 / threads + 1; }, {8, 8, 8, 4, 4, 4, 2, 2, 2, 1, 1, 1, 8, 8, 8, 4, 4, 4}, 8},
      // One pass unlike the rest, such as the first of a transient, gives up no number: one thread's next pass is
      // the fastest.
      {2, [](int threads, int pass) { return threads == 2 ? 1.0 : pass == 5 ? 3.0 : 0.6; },
       {2, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1}, 1},
      // Only the fastest pass of each counts: eight is held up once; four gains on later passes, until one and two
      // fall clearly behind it.
      {8, [](int threads, int pass) { return (threads == 8 && pass == 2 ? 9.0 : 2.0) - (threads == 4) * pass * 0.05; },
       {8, 8, 8, 4, 4, 4, 2, 2, 2, 1, 1, 1, 8, 8, 8, 4, 4, 4}, 4},
      // Not a power of two. More threads than the fastest keep their passes, as the machine may have held them up.
      {6, [](int threads, int) { return threads == 6 ? 3.0 : threads == 4 ? 1.0 : 2.5; },
       {6, 6, 6, 4, 4, 4, 2, 2, 2, 1, 1, 1, 6, 6, 6, 4, 4, 4}, 4},
      // The first pass after another number finds the data in other caches and is slow whatever the number: the
      // fastest number in the passes that follow wins.
      {8,
       [&last](int threads, int) {
         const double warm = threads == 1 ? 1.0 : threads == 8 ? 1.2 : threads == 4 ? 1.4 : 1.6;
         return std::exchange(last, threads) == threads ? warm : 3.0;
       },
       {8, 8, 8, 4, 4, 4, 2, 2, 2, 1, 1, 1, 8, 8, 8, 4, 4, 4, 2, 2, 2, 1, 1, 1}, 1},
  };
  for (const Case& test : cases) {
    ThreadChoice choice(test.most);
    EXPECT_EQ(TrialsOf(choice, test.seconds), test.asked) << test.most;
    EXPECT_EQ(choice.Next(), test.chosen) << test.most;
  }
}

TEST(ThreadChoice, ChoosesAgainAfterAWhile) {
  ThreadChoice choice(2);
  TrialsOf(choice, [](int threads, int) { return 1.0 / threads; });
  for (int pass = 1; pass < ThreadChoice::kPassesBetweenTrials; ++pass) ASSERT_EQ(choice.Next(), 2);
  EXPECT_EQ(choice.Next(), 2);
  EXPECT_FALSE(choice.Settled()) << "timing again";
  EXPECT_EQ(TrialsOf(choice, [](int threads, int) { return 1.0 * threads; }).back(), 1);
  EXPECT_EQ(choice.Next(), 1);
}

// A first choice that meets a crowded machine stands for a short while only, as the system may still move the threads;
// later choices and those of a machine that is not crowded stand as long as ever.
TEST(ThreadChoice, ChoosesAgainSoonAfterAFirstChoiceOnACrowdedMachine) {
  // The number chosen, and for how many passes it stands.
  const auto choose = [](ThreadChoice& choice, bool crowded, double oneThread) {
    for (int pass = 1; !choice.Settled(); ++pass) {
      const int threads = choice.Next();
      choice.Record((threads == 1 ? oneThread : 1.0) + 0.01 * pass);
    }
    const int chosen = choice.Next();
    int passes = 1;  // The last one begins the trials again.
    for (; choice.Settled() && passes <= ThreadChoice::kPassesBetweenTrials; ++passes) {
      // Crowded once, after the choice.
      const int threads = choice.Next(crowded && passes == 5);
      if (choice.Settled()) {
        EXPECT_EQ(threads, chosen);
      }
    }
    return std::pair{chosen, passes};
  };
  ThreadChoice crowded(2);
  EXPECT_EQ(choose(crowded, true, 2.0), std::pair(2, ThreadChoice::kPassesAfterCrowdedStart));
  EXPECT_EQ(choose(crowded, true, 0.5), std::pair(1, ThreadChoice::kPassesBetweenTrials)) << "the second choice";
  ThreadChoice uncrowded(2);
  EXPECT_EQ(choose(uncrowded, false, 2.0), std::pair(2, ThreadChoice::kPassesBetweenTrials));
}

// Where the machine was crowded, the numbers between the most and the next power of two below it are timed too, and
// each number's typical pass decides: eight threads that other work holds up in every other pass lose to six, which
// their fastest pass would hide.
TEST(ThreadChoice, TimesTheNumbersBetweenByTheirTypicalPassesOnACrowdedMachine) {
  const auto seconds = [](int threads, int pass) {
    return threads == 8 ? (pass % 2 == 1 ? 1.0 : 3.0) : threads == 6 ? 1.5 : 2.0;
  };
  for (const bool crowded : {true, false}) {
    ThreadChoice choice(8);
    choice.StartTrials(crowded);
    std::set<int> asked;
    for (const int threads : TrialsOf(choice, seconds)) asked.insert(threads);
    const std::set<int> expected = crowded ? std::set{1, 2, 4, 5, 6, 7, 8} : std::set{1, 2, 4, 8};
    EXPECT_EQ(asked, expected) << crowded;
    EXPECT_EQ(choice.Next(), crowded ? 6 : 8) << crowded;
  }
}

// Eight threads seen on no more than seven processors while the choice stood share one of them: the choice is made
// again soon, on the counts up to seven and the counts between, though eight's passes are the fastest and the machine
// did not count as crowded. Seen on eight, they change nothing.
TEST(ThreadChoice, TimesNoMoreThreadsThanTheProcessorsThatTheMostWereSeenOn) {
  const auto seconds = [](int threads, int) { return 1.0 / threads; };
  for (const int processors : {7, 8}) {
    ThreadChoice choice(8);
    TrialsOf(choice, seconds);
    int passes = 0;
    while (choice.Settled() && passes <= ThreadChoice::kPassesBetweenTrials) {
      ++passes;
      const int threads = choice.Next(false, {.threads = 8, .processors = passes % 3 == 0 ? processors : 5});
      if (choice.Settled()) {
        EXPECT_EQ(threads, 8);
      }
    }
    std::set<int> asked;
    for (const int threads : TrialsOf(choice, seconds)) asked.insert(threads);
    if (processors == 7) {
      EXPECT_EQ(passes, ThreadChoice::kPassesAfterCrowdedStart);
      EXPECT_EQ(asked, std::set({1, 2, 4, 5, 6, 7}));
      EXPECT_EQ(choice.Next(), 7);
    } else {
      EXPECT_EQ(passes, ThreadChoice::kPassesBetweenTrials);
      EXPECT_EQ(asked, std::set({1, 2, 4, 8}));
      EXPECT_EQ(choice.Next(), 8);
    }
  }
}

TEST(OpTable, WrapsAfterFiveColumns) {
  std::string text;
  RunLog log([&](std::string_view part) { text += part; });
  OpTable table(log);
  for (int i = 1; i <= 6; ++i) table.AddColumn("Diodes", Format("d%d", i), "fast", {{"Id:", i < 6 ? i * 1e-3 : 1e99}});
  table.Finish();
  EXPECT_THAT(text,
              ContainsRegex("--- Diodes ---\nName: +D1 +D2 +D3 +D4 +D5\nModel:( +fast){5}\nId: +1.00e-03 .*5.00e-03\n\n"
                            "Name: +D6\nModel: +fast\nId: +NaN\n"));
}

TEST(OpTable, WritesAZeroWithoutASign) {
  std::string text;
  RunLog log([&](std::string_view part) { text += part; });
  OpTable table(log);
  table.AddColumn("MOSFETS", "m1", "p", {{"Ig:", -0.0}, {"Id:", -1e-3}});
  table.Finish();
  EXPECT_THAT(text, ContainsRegex("Ig: +0.00e\\+00\nId: +-1.00e-03\n"));
}

}  // namespace
}  // namespace orvane
