/*
 * Small netlists written as text are run through Simulate, and the results are compared with
 * values worked out by hand, with a second run, or with the expected error text. A few tests build
 * chains of about two thousand sources, where runs under different thread or optimize settings
 * must agree to the last bit. The hand-worked cases use tolerances wherever the solver's own
 * accuracy limits the match.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using std::numbers::pi;
using testing::HasSubstr;

TEST(BehavioralSource, EachFormHasItsValueAndItsSmallSignalGain) {
  // V(a) is 3, so a row's gain is the slope of V(y) there. With R=V(a), y = a*a/(1+a) gives 9/4
  // and a slope of 15/16. P=2 behind 1 ohm solves (3-y)*y = 2, where the root 2 is expected rather
  // than 1. Below vprxover=10 the same load acts as 10*10/2 = 50 ohms, hence 3*50/51 = 3/1.02.
  const struct {
    const char* cards;
    double value;
    double gain;
  } cases[] = {
      {"B1 y 0 V=V(a)**2", 9, 6},
      {"B1 0 y I=V(a)*temp rpar=2", 162, 54},
      {"B1 y 0 V=2*I(V1)\n R1 a 0 1", -6, -2},
      {"B1 y 0 V=2*I(R1)+I(R2)\n R1 a 0 1\n R2 a a 1", 6, 0},
      {"B1 y 0 V=V(a) nojacob", 3, 0},
      {"B1 y 0 V=V(a) ic=7", 7, 1},
      {"R1 a y 1\n R2 y 0 R=V(a)", 2.25, 15. / 16},
      {"R1 a y 1\n B1 y 0 P=2 vprxover=10", 3 / 1.02, 1 / 1.02},
      {"R1 a y 1\n B1 y 0 P=2", 2, 2},
      {"B1 y 0 V=V(a) laplace=10/(1+1n*s)", 30, 10},
  };
  for (const auto& [cards, value, gain] : cases) {
    const std::string circuit = Format("V1 a 0 3 ac 1\n %s\n .options reltol=1e-6\n", cards);
    EXPECT_NEAR(Simulate(circuit + ".op").Op("V(y)"), value, 1e-6) << cards;
    EXPECT_NEAR(Simulate(circuit + ".ac list 1").Ac("V(y)").real(), gain, 1e-6) << cards;
  }
}

TEST(BehavioralSource, ReportsItsCurrentWithRparAndCpar) {
  const std::string cards = "V1 a 0 SINE(1 1 1k) ac 1\n B1 a 0 I=1m*V(a)**2+1u*ddt(V(a)) rpar=1k cpar=1u\n";
  // Around V(a)=1 the conductance is 2m from the square plus 1m from rpar. The ddt term and cpar
  // add 1u each, so the imaginary part is 2u*2*pi*1k = 4e-3*pi.
  EXPECT_NEAR(std::abs(Simulate(cards + ".ac list 1k").Ac("I(B1)") - std::complex(3e-3, 4e-3 * pi)), 0, 1e-9);
  const SimResult transient = Simulate(cards + ".tran 2m");
  EXPECT_NEAR(transient.At("I(B1)", 1e-3), 2e-3 + 4e-3 * pi, 1e-5);
  // V1 and B1 are the only devices on node a, so their currents must cancel at any instant.
  EXPECT_NEAR(transient.At("I(B1)", 1.3e-3), -transient.At("I(V1)", 1.3e-3), 1e-9);
}

TEST(BehavioralSource, LetsGoOfItsInitialValueAndLocatesItsJumps) {
  const SimResult result = Simulate("B1 a 0 V=1 ic=5\n B2 b 0 V=5*(time>0.31234) tripdt=1n\n .tran 1");
  EXPECT_EQ(result.At("V(a)", 0), 5);
  // Halfway between the initial 5 and the expression's 1: the source moves over gradually instead
  // of jumping.
  EXPECT_NEAR(result.At("V(a)", 1e-3), 3, 1e-9);
  EXPECT_EQ(result.At("V(a)", 3e-3), 1);
  EXPECT_NEAR(result.Trace("V(b)").Rises(2.5).at(0), 0.31234, 2e-9);
}

TEST(BehavioralSource, HardCasesConvergeOrAreNamed) {
  const SimResult diode = Simulate("V1 a 0 1k\n R1 a k 1\n B1 k 0 I=1e-14*exp(V(k)/.026)\n .op");
  // Nearly the whole 1 kV drops across the 1 ohm resistor, leaving about 999 A, so V(k) =
  // .026*ln(999/1e-14), roughly 1.02 V.
  EXPECT_NEAR(diode.Op("V(k)"), .026 * std::log(999e14), 1e-4);
  EXPECT_THAT(diode.log, testing::Not(HasSubstr("failed")));

  const Waveform schmitt =
      Simulate("V1 in 0 SINE(0 2 1)\n B1 out 0 V=V(p)>V(in) ? 2 : -2\n R1 out p 1k\n R2 p 0 1k\n .tran 2")
          .Trace("V(out)");
  // The divider puts V(p) at +1 or -1, so the output falls when the sine passes 1, at 1/12 s, and
  // rises when it passes -1, at 7/12 s. The last edges lie in the second period, hence the added
  // 1.
  EXPECT_NEAR(schmitt.Rises(0).back(), 1 + 7. / 12, 1e-5);
  EXPECT_NEAR(schmitt.Falls(0).back(), 1 + 1. / 12, 1e-5);

  // No solution exists: a low V(a) asks for 1 and a high one asks for 0. The error has to name the
  // source or the node.
  EXPECT_THAT(Simulate("B1 a 0 V=V(a)<0.5\n .op").errorText, testing::ContainsRegex("\"B1\"|\"a\""));
}

TEST(BehavioralSource, ThreadsDoNotChangeTheResult) {
  std::string cards = "V1 n0 0 SINE(0 1 1k)\n .tran 0 20u 0 5u\n .save V(n1999)\n";
  for (int k = 1; k < 2000; ++k) {
    // Each source takes in a tenth of the previous one's current, which links the whole chain to
    // the saved last node. The first refers to V1, as there is no B0.
    AppendFormat(cards, "B%d 0 n%d I=tanh(V(n0))+idt(V(n0))+0.1*I(%s%d) rpar=1\n", k, k, k > 1 ? "B" : "V",
                 std::max(k - 1, 1));
  }
  EXPECT_EQ(Simulate(cards, {{.maxThreads = 4}}).Trace("V(n1999)").y,
            Simulate(cards, {{.maxThreads = 1}}).Trace("V(n1999)").y);
}

// optimize=0 computes every use of a subexpression anew, which changes the cost and not one bit of the result.
TEST(BehavioralSource, OptimizeChangesNoResult) {
  const std::string cards =
      "V1 a 0 SINE(0 1 1k)\n R1 a b 1k\n B1 b 0 I=1m*tanh(V(a)-V(b))*tanh(V(a)-V(b))+1u*ddt(tanh(V(a)-V(b)))\n"
      " C1 b 0 Q=1u*x+1n*x*x*x\n L1 b c flux=1m*tanh(x)+1m*x\n R2 c 0 10\n .tran 3m\n";
  const SimResult shared = Simulate(cards);
  const SimResult unshared = Simulate(cards + ".options optimize=0\n");
  for (const char* trace : {"V(b)", "V(c)", "I(B1)"})
    EXPECT_EQ(shared.Trace(trace).y, unshared.Trace(trace).y) << trace;
}

// optimize=2 computes what many sources have in common once for all, on any number of threads, and changes not one
// bit of the result: values, derivatives, functions with memory of a shared argument, tables, time and temperature.
TEST(BehavioralSource, CircuitWideSharingChangesNoResult) {
  std::string cards = "V1 a 0 SINE(0 1 1k)\n R1 a c 1k\n C1 c 0 100n\n .tran 0 200u 0 2u\n .save V(n1999) V(c)\n";
  for (int k = 1; k < 2000; ++k) {
    AppendFormat(cards,
                 "B%d 0 n%d I=tanh(V(a)*V(c)+time*1k)*V(n%d)+1m*table(V(a),0,0,1,2)*sqrt(temp)+1u*ddt(V(a)*V(c))"
                 "+1m*exp(V(c)-V(n%d))+0.1*I(%s%d) rpar=1\n",
                 k, k, k, k, k > 1 ? "B" : "V", std::max(k - 1, 1));
  }
  const SimResult reference = Simulate(cards, {{.maxThreads = 1}});
  for (const int threads : {1, 4}) {
    const SimResult shared = Simulate(cards + ".options optimize=2\n", {{.maxThreads = threads}});
    for (const char* trace : {"V(n1999)", "V(c)"})
      EXPECT_EQ(shared.Trace(trace).y, reference.Trace(trace).y) << trace << " on " << threads;
  }
}

TEST(BehavioralSource, RefusesBadCards) {
  const std::pair<const char*, const char*> cases[] = {
      {"B1 a 0 V=1 I=1", "B1: Only one of 'V' or 'I' can be defined"},
      {"B1 a 0 ic=1", "B1: One of 'V' or 'I' must be defined"},
      {"B1 a 0 P=1 rpar=1", "B1: Parallel resistance is only allowed"},
      {"B1 a 0 V=I(Rx)", "B1 calls unknown device named i(rx)"},
      {"B1 a 0 V=Ib(R1)", "B1: Unknown device current, ib(r1), called"},
      {"B1 a 0 V=freq", "B1: Unknown quantity in expression: freq"},
      {"B1 b 0 I=1", "Dangling arbitrary current source: B1"},
      {"B1 a 0 V=1 freq=1 2 3 4", "B1: Bad freq data."},
  };
  for (const auto& [card, message] : cases) {
    // R1 keeps node a valid, so the error comes from the card under test.
    EXPECT_THAT(Simulate(Format("R1 a 0 1\n %s\n .op", card)).errorText, HasSubstr(message));
  }
}

TEST(NonlinearCapacitor, WithALinearChargeIsACapacitor) {
  // Both forms amount to 1u, the second as .5u times m=2, so with 1k the time constant is 1 ms.
  for (const char* charge : {"q=1u*x", "q=.5u*V(b,c) m=2"}) {
    const std::string cards = Format("V1 a 0 PULSE(0 1 0 1n) ac 1\n R1 a b 1k\n V2 c 0 0\n C1 b c %s ic=0.5\n", charge);
    const SimResult step = Simulate(cards + ".tran 2m");
    EXPECT_NEAR(step.At("V(b)", 1e-3), 1 - std::exp(-1), 1e-4) << charge;
    EXPECT_NEAR(step.At("I(C1)", 1e-3), 1e-3 * std::exp(-1), 1e-7) << charge;
    // Only with uic does the run start from ic=0.5; the plain .tran above starts from 0.
    EXPECT_NEAR(Simulate(cards + ".tran 2m uic").At("V(b)", 1e-3), 1 - std::exp(-1) / 2, 1e-4) << charge;
    // This frequency is 1/(2*pi*1ms), where the divider is 1/(1+j) = .5-.5j.
    EXPECT_NEAR(std::abs(Simulate(cards + ".ac list 159.15494").Ac("V(b)") - std::complex(.5, -.5)), 0, 1e-6) << charge;
  }
}

TEST(NonlinearCapacitor, KeepsItsCharge) {
  const SimResult result =
      Simulate("I1 0 a PULSE(0 1m 0 1n)\n R1 a 0 1T\n C1 a 0 q=1u*(x+x**3)*(1+1k*time)\n .tran 4m");
  const double voltage = result.At("V(a)", 4e-3);
  // 1 mA for 4 ms delivers 4u of charge, and the time factor has then grown to 1+1k*4m = 5, so
  // (x+x**3)*5 must be 4.
  EXPECT_NEAR((voltage + std::pow(voltage, 3)) * 5, 4, 1e-3);
}

TEST(TriggeredSource, RunsItsFunctionFromEachRiseOfTheTrigger) {
  const std::string control = "Vc c 0 PULSE(0 1 1m 1n 1n 1m 3m)\n .tran 6m\n";
  for (const char* function : {"PULSE(0 2 100u 200u 1n 1)", "PWL(0 0 100u 0 300u 2)"}) {
    const Waveform output = Simulate(control + Format("V1 a 0 %s trigger=V(c)>0.5", function)).Trace("V(a)");
    // The trigger rises at 1 ms and 4 ms, and the function, restarted each time, passes 1 in the
    // middle of its ramp, 200u later.
    EXPECT_THAT(output.Rises(1), testing::Pointwise(testing::DoubleNear(1e-8), {1.2e-3, 4.2e-3})) << function;
    // The trigger fell at about 2 ms, and the output is back at 0 although the function itself
    // would still hold 2.
    EXPECT_EQ(output.At(3e-3), 0);
  }
}

}  // namespace
}  // namespace orvane
