/*
 * Compiles expressions by reading them as the voltage of a B source, then runs them in evaluators
 * and checks values, derivatives, sharing and memory. An evaluator is used in a fixed order: set
 * the operands, evaluate, then ask for derivatives or gains, and accept the point when time is to
 * move on. Derivatives are compared with finite differences, shared evaluation with unshared or
 * separate evaluation bit for bit, and functions with memory with the exact results for a sine.
 */
#include <gtest/gtest.h>

#include "engine/netlist/expression/expr_evaluator.h"
#include "engine/netlist/recording_builder.h"

namespace orvane {
namespace {

// Returns a copy, since the reader that recorded the expression ends with this call. A read error
// is thrown, so the test fails with its message. The text may go on with further cards after a
// line end, such as a .func.
BehavioralExpr Compiled(std::string_view text) {
  const ReadNetlist read(Format("B1 n 0 V=%s", text));
  if (!read.error.empty()) throw std::runtime_error(read.error);
  return *read.builder.expressions.at(0);
}

TEST(Expressions, FollowThePrecedenceAndStayFinite) {
  // Powers group from the right, 2**(3**2) = 512, but a leading minus binds tighter, so -2**2 is
  // 4. ^ is an exclusive or, and the root of a negative number is 0. The table runs from 10 at 1
  // to 50 at 5, so 3 gives 10 + 2/4 * 40 = 30.
  const std::pair<std::string_view, double> cases[] = {{"2**3**2", 512},
                                                       {"-2**2", 4},
                                                       {"2**-1", 0.5},
                                                       {"1-2-3", -4},
                                                       {"8/2/2", 2},
                                                       {"1&0|1", 1},
                                                       {"1^1", 0},
                                                       {"1+1==2 && 3!=4", 1},
                                                       {"!1+1", 1},
                                                       {"0 ? 1 : 0 ? 2 : 3", 3},
                                                       {"1 ? 0 ? 4 : 5 : 6", 5},
                                                       {"2*{1+'3'}", 8},
                                                       {"1e3<2", 0},
                                                       {"cos(pi)", -1},
                                                       {"sqrt(-4)", 0},
                                                       {"if(1, 2, 1/0)", 2},
                                                       {"table(3, 1,10, 5,50)", 30},
                                                       {"uplim(-5, 1, .1)", -5},
                                                       {"dnlim(-500, 1, .1)", 1},
                                                       {"ln(0) > -1000 & exp(1e9) < 1e300", 1}};
  for (const auto& [text, value] : cases) {
    EXPECT_DOUBLE_EQ(ExprEvaluator<double>(Compiled(text), ExprDerivatives::kNone).Evaluate(), value) << text;
  }
}

void ExpectDerivativesEqualDifferences(const std::string& text) {
  constexpr long double kDelta = 1e-7;
  const BehavioralExpr expr = Compiled(text);
  for (const ExprSharing sharing : {ExprSharing::kEqualSubexpressions, ExprSharing::kNone}) {
    ExprEvaluator<long double> evaluator(expr, ExprDerivatives::kAll, sharing);
    // The points must stay further than kDelta from any jump or kink, such as the 1 in V(a)>1, or
    // the difference would mix two branches.
    for (const auto point : {std::array{.3, .7, 1.9}, {1.6, -.45, .8}, {-.6, 2.2, -1.3}, {2.7, 1.2, .4}}) {
      const int count = static_cast<int>(expr.operands.size());
      for (int operand = 0; operand < count; ++operand) {
        const auto valueAt = [&](long double shift) {
          // The comparison is 1 for the operand under test and 0 for the others, so just one of
          // them is shifted.
          for (int index = 0; index < count; ++index)
            evaluator.Operand(index) = point[index] + (index == operand) * shift;
          return evaluator.Evaluate();
        };
        const double difference = (valueAt(kDelta) - valueAt(-kDelta)) / (2 * kDelta);
        // Sets the operands back to the point itself. Without this the derivatives would be taken
        // at one of the shifted points.
        valueAt(0);
        evaluator.EvaluateDerivatives();
        EXPECT_NEAR(evaluator.Derivative(operand), difference, 1e-6 * (1 + std::abs(difference)))
            << text << " at " << point[0];
      }
    }
  }
}

TEST(Expressions, EveryDerivativeEqualsItsFiniteDifference) {
  // The index is the number of arguments, so a function with a fixed count above three needs
  // another entry here.
  constexpr std::string_view kArguments[] = {"", "(V(a))", "(V(a),V(b))", "(V(a),V(b),V(c))"};
  for (const BuiltinFunction& function : BehavioralFunctionTable()) {
    if (!IsLetter(function.name[0]) || function.argumentCount == kAnyArgumentCount) continue;
    ExpectDerivativesEqualDifferences(Format("%s%s", function.name, kArguments[function.argumentCount]));
  }
  for (const char* text :
       {"V(a)*V(b)/(V(c)-V(a))-time*0", "-V(a)**2+V(b)**3+V(c)**-4", "V(a)>1 ? V(b) : exp(V(c)*V(a))",
        "table(V(a),0,0,1,5,2,-1)", "table(V(a),0,V(b),1,5,2,V(c))", "dnlim(V(a),V(b),.5)",
        "uplim(V(a),V(b),abs(V(c)))", "delay(V(a),1)+idt(V(b),V(c))"}) {
    ExpectDerivativesEqualDifferences(text);
  }
}

// The five nodes are V(a), 1, their sum, its sine and the product; unshared there would be nine.
TEST(Expressions, ShareEqualSubexpressions) { EXPECT_EQ(Compiled("sin(V(a)+1)*sin(V(a)+1)").nodes.size(), 5u); }

// Unshared, as optimize=0 asks, each use computes its subexpression anew, with the same bits.
TEST(Expressions, UnsharedComputeEachUseAndAgreeWithShared) {
  const BehavioralExpr expr = Compiled("sin(V(a)*V(b)+1)*sin(V(a)*V(b)+1)+ddt(V(a)*V(b)+1)+ddt(V(a)*V(b)+1)");
  ExprEvaluator<double> shared(expr, ExprDerivatives::kAll);
  ExprEvaluator<double> unshared(expr, ExprDerivatives::kAll, ExprSharing::kNone);
  EXPECT_TRUE(shared.SharesSubexpressions());
  EXPECT_FALSE(unshared.SharesSubexpressions());
  EXPECT_GT(unshared.InstructionCount(), 2 * shared.InstructionCount());
  for (const double time : {0., 1e-3, 2e-3}) {
    for (ExprEvaluator<double>* evaluator : {&shared, &unshared}) {
      evaluator->Operand(0) = std::cos(1000 * time);
      evaluator->Operand(1) = 2 + time;
    }
    EXPECT_EQ(shared.Evaluate({time, 2}), unshared.Evaluate({time, 2}));
    shared.EvaluateDerivatives();
    unshared.EvaluateDerivatives();
    for (int operand = 0; operand < 2; ++operand) EXPECT_EQ(shared.Derivative(operand), unshared.Derivative(operand));
    // Both evaluators must accept the same points, as ddt works from the accepted history and
    // their results would drift apart otherwise.
    shared.Accept({time, 2, 1e-7, 1e-7});
    unshared.Accept({time, 2, 1e-7, 1e-7});
  }

  // Twenty nested calls make a tree of a million nodes: such an expression stays shared.
  std::string nested = "V(a)";
  for (int k = 0; k < 20; ++k) nested = Format("f(%s)", nested);
  // The line end closes the B card, so the definition of f is a card of its own. Each f uses its
  // argument twice, which gives 2^20 copies of V(a).
  const BehavioralExpr huge = Compiled(nested + "\n.func f(x) {sin(x)*sin(x)}");
  EXPECT_TRUE(ExprEvaluator<double>(huge, ExprDerivatives::kAll, ExprSharing::kNone).SharesSubexpressions());
}

// Evaluators take what they have in common from one pool, which computes it once for all of them, with the same bits
// as each would have computed alone; what only one of them reads stays its own.
TEST(Expressions, SharedTemporariesAreComputedOnceForAllUsers) {
  // Indexed by equation: V(a) is 1, V(b) is 2 and V(c) is 3 + k, so six users need entries up to
  // 8.
  const std::vector<double> solution = {0, .3, -1.2, .5, .7, .9, 1.1, -.4, 2.5};
  const double time = .25;
  std::vector<size_t> poolSizes;
  for (const int users : {1, 2, 6}) {
    SharedTemporaries<double> pool;
    std::vector<ExprEvaluator<double>> shared;
    std::vector<ExprEvaluator<double>> alone;
    std::vector<std::vector<double>> operands(users);
    for (int k = 0; k < users; ++k) {
      const BehavioralExpr expr =
          Compiled("sin(V(a)*V(b))*V(c)+table(V(a), 0,0, 1,2)*time+ddt(V(a)*V(b))+exp(V(b)*time)/V(c)");
      // The offered operands must follow the order of expr.operands, since nothing else links them
      // to the expression.
      SharedOffer<double> offer = {&pool, {}, pool.NewUser()};
      for (const ExprOperand& operand : expr.operands) {
        const std::string text = operand.Text();
        if (text == "time") {
          offer.operands.push_back(pool.OfferOperand({.kind = SharedTemporaries<double>::Source::Kind::kTime}));
          operands[k].push_back(time);
        } else {
          // Each user has its own V(c), so terms with it can't be shared, while V(a), V(b) and
          // time are the same for all.
          const int equation = text == "v(a)" ? 1 : text == "v(b)" ? 2 : 3 + k;
          offer.operands.push_back(pool.OfferOperand({.equation = equation}));
          operands[k].push_back(solution[equation]);
        }
      }
      shared.emplace_back(expr, ExprDerivatives::kAll, ExprSharing::kEqualSubexpressions, &offer);
      alone.emplace_back(expr, ExprDerivatives::kAll);
    }
    // Finish comes after the last user's offer and before the pool is refreshed and attached. Only
    // then is it settled which values have more than one user.
    pool.Finish();
    poolSizes.push_back(pool.Count());
    pool.Refresh(solution, time, 27);
    for (int k = 0; k < users; ++k) {
      shared[k].Attach(pool);
      EXPECT_EQ(shared[k].OwnInstructionCount() < shared[k].InstructionCount(), users > 1);
      for (ExprEvaluator<double>* evaluator : {&shared[k], &alone[k]}) {
        for (int operand = 0; operand < 4; ++operand) evaluator->Operand(operand) = operands[k][operand];
      }
      EXPECT_EQ(shared[k].EvaluateShared({time, 2}), alone[k].Evaluate({time, 2}));
      shared[k].EvaluateDerivatives();
      alone[k].EvaluateDerivatives();
      for (int operand = 0; operand < 4; ++operand)
        EXPECT_EQ(shared[k].Derivative(operand), alone[k].Derivative(operand));
    }
  }
  // Nothing for one user; for more, as much as for two.
  EXPECT_EQ(poolSizes[0], 0u);
  EXPECT_GT(poolSizes[1], 0u);
  EXPECT_EQ(poolSizes[2], poolSizes[1]);
}

// Runs the expression of V(a) = sin(t) to the stop time, in uneven steps and with a rejected trial before each.
double AfterSine(std::string_view text, double stop) {
  ExprEvaluator<double> evaluator(Compiled(text), ExprDerivatives::kNone);
  double value = 0;
  for (int step = 0; step <= 100000; ++step) {
    // Odd steps come 0.3 of a step late, so the step lengths alternate between 1.3 and 0.7. The
    // last step is even and ends exactly at the stop time.
    const double time = stop * (step + (step % 2) * .3) / 100000;
    evaluator.Operand(0) = 99;
    // This trial lies ahead in time, has a wild input and is never accepted, so it must leave no
    // trace in the function's memory.
    evaluator.Evaluate({time + 1, 2});
    evaluator.Operand(0) = std::sin(time);
    value = evaluator.Evaluate({time, 2});
    evaluator.Accept({time, 2, 1e-7, 1e-7});
  }
  return value;
}

TEST(Expressions, FunctionsWithMemoryFollowASine) {
  EXPECT_NEAR(AfterSine("ddt(V(a))", 5), std::cos(5), 1e-8);
  // The integral of the sine is 1 - cos(5), and the initial value 2 makes it 3 - cos(5).
  EXPECT_NEAR(AfterSine("idt(V(a),2)", 5), 3 - std::cos(5), 1e-8);
  // sin(5) is negative, so the reset condition holds at the end and the integral is back at its
  // initial value 2.
  EXPECT_NEAR(AfterSine("idt(V(a),2,V(a)<0)", 5), 2, 1e-8);
  // The integral 1 - cos(3) is about 1.99; modulo .5 it leaves 0.49, and the offset 10 is added
  // after that.
  EXPECT_NEAR(AfterSine("idtmod(V(a),0,.5,10)", 3), 10 + std::fmod(1 - std::cos(3), .5), 1e-8);
  EXPECT_NEAR(AfterSine("delay(V(a),1)", 5), std::sin(4), 1e-8);
  // The delay of 1u is shorter than a step of about 50u, so the result lies between the last
  // accepted point and the present one.
  EXPECT_NEAR(AfterSine("delay(V(a),1u)", 5), std::sin(5 - 1e-6), 1e-8);
  EXPECT_NEAR(AfterSine("delay(V(a),4.5)", 5), std::sin(.5), 1e-6);
}

TEST(Expressions, FunctionsWithMemoryHaveComplexGains) {
  ExprEvaluator<double> evaluator(Compiled("3*ddt(V(a))+idt(V(a))-delay(V(a),1)/2"), ExprDerivatives::kBySolution);
  evaluator.Evaluate();
  evaluator.EvaluateDerivatives();
  std::complex<double> gain;
  // At the angular frequency 2, 3*ddt gives 6j, idt gives 1/(2j) = -0.5j, and the delay of 1 turns
  // the phase by -2 radians, with half the amplitude.
  evaluator.SmallSignalGains(2, {&gain, 1});
  EXPECT_NEAR(std::abs(gain - (std::complex<double>(0, 6 - .5) - std::polar(.5, -2.))), 0, 1e-14);
}

}  // namespace
}  // namespace orvane
