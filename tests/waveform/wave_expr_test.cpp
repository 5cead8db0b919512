/*
 * Compiles waveform expressions against known data and checks their values, units, derivatives and
 * error texts. Real and Cplx compile with the fixture's shared options, so a test sets the options
 * first and they stay in force for its later expressions. Compile returns an empty text on
 * success, and Real loads the traces afterwards because compiling is what tells the data which
 * ones are needed. Evaluation takes a point and an abscissa, which may lie between that point and
 * the next.
 */
#include "raw_fixture.h"
#include "waveform/expr/complex_wave_expr.h"
#include "waveform/expr/plot_defs.h"
#include "waveform/expr/real_wave_expr.h"

namespace orvane {
namespace {

using Complex = std::complex<double>;

class WaveExpr : public RawTest {
 protected:
  // V(a) = 1 + t/2, V(b) = 3 - t, I(r) = 2.
  CRawData& Lines(std::string plotName = "Transient Analysis") {
    RawSpec spec = {.plotName = std::move(plotName),
                    .variables = {"time time", "V(a) voltage", "V(b) voltage", "I(r) device_current"}};
    // The lines are straight, so interpolation between points is exact but for rounding. The
    // abscissa of a point equals its index, which lets tests pass the same number for both.
    for (double t = 0; t < 600; ++t) spec.rows.push_back({t, 1 + t / 2, 3 - t, 2});
    return Open(spec);
  }

  RealWaveExpr Real(std::string_view text, CRawData& data) {
    RealWaveExpr expr;
    EXPECT_EQ(expr.Compile(text, data, options), "") << text;
    // Loading comes after compiling, as the expression has to name its traces before they can be
    // fetched.
    EXPECT_TRUE(data.LoadRawTraces());
    return expr;
  }

  ComplexWaveExpr Cplx(std::string_view text, CRawData& data) {
    ComplexWaveExpr expr;
    EXPECT_EQ(expr.Compile(text, data, options), "") << text;
    return expr;
  }

  WaveExprOptions options;
};

TEST_F(WaveExpr, RealValues) {
  CRawData& data = Lines();
  options.alias = "b";
  // At time 1, V(a) is 1.5, V(b) is 2 and I(r) is 2. The sign binds tighter than the power, so
  // -2**2 is 4, and powers group from the right: 2**9 = 512. "^" is an exclusive or here. Angles
  // are in degrees unless radianMeasure is set. Results stay finite: a division by zero gives
  // 1e308, 0/0 gives 0, and a negative base with a broken exponent gives 0. limit() takes its
  // bounds in either order, and table() at 1.5 lies halfway between 1 and 5, which is 3.
  const std::pair<const char*, double> atTimeOne[] = {
      {"-2**2", 4},
      {"2**3**2", 512},
      {"2**-1", 0.5},
      {"3k4", 3400},
      {"1^1", 0},
      {"1&0|1", 1},
      {"1+2*3<8==1", 1},
      {"8/4/2-1-1", -1},
      {"--V(a)", 1.5},
      {"!-V(a)", 1},
      {"sin(90)", 1},
      {"atan2(1,-1)", 135},
      {"{1e3V)*2", 2000},
      {"1meg+5mV", 1e6 + 5e-3},
      {"V(0,a)", -1.5},
      {"V(a,gnd)", 1.5},
      {"v( A , b )", -0.5},
      {"$*TIME", 2},
      {"V(a)/0", 1e308},
      {"(V(b)-2)/0", 0},
      {"(-V(b))**.3", 0},
      {"pwrs(-V(b),3)", -8},
      {"mod(-V(a),2)", 0.5},
      {"exp(1k*V(a))", 1e308},
      {"limit(V(b),1,0)", 1},
      {"if(V(a)>1,I(r),7)", 2},
      {"table(V(a),0,0,1,1,2,5)", 3},
      {"table(V(a),1,2)", 2},
      {"round(-V(a))+int(V(a))", -1},
      {"ln(e)+cos(pi*0)", 2},
  };
  for (const auto& [text, value] : atTimeOne) EXPECT_DOUBLE_EQ(Real(text, data).Evaluate(1, 1), value) << text;
  options.radianMeasure = true;
  EXPECT_DOUBLE_EQ(Real("sin(time)", data).Evaluate(1, 1.5), std::sin(1.5));
}

TEST_F(WaveExpr, RealErrors) {
  CRawData& data = Lines();
  // The marks « and » enclose the part that the message is about. The 100,000 open brackets make
  // sure that deep nesting ends in an error instead of using up the stack.
  const std::pair<std::string, std::string> cases[] = {
      {"V(zz)", "Unknown voltage requested: zz"},
      {"Ic(Q1)", "Unknown current requested: Ic(Q1)"},
      {"S11(v1)", "Unknown S-parameter requested: S11(v1)"},
      {"d(d(time))", "Double differentiation is not supported."},
      {"d(mod(V(a),V(b)))", "Differentiation of mod(x,y) is only supported for constant y."},
      {"V(a)@1", "Invalid @step request:\n   This data set does not contain steps.\n"},
      {" ", "Empty waveform expression"},
      {"1!=2", "Bad equality test\n"},
      {"!!1", "-- Grammatical Error --\n!!1"},
      {"1+", "-- Grammatical Error --\n1+"},
      {"1 2", "-- Syntax Error --\n1« »2"},
      {"1,2", "Syntax Error in:\n\"1,2\""},
      {"min(1)", "Syntax Error: function min(): requires exactly two arguments"},
      {"1+ größe*2", "Error: undefined symbol in: \"1+« größe»*2\""},
      {"1e3<2", "Error: non-integer exponent in: \"«1e3<»2\""},
      {"2.5.1", "Error: too many decimal points in: \"«2.5.1»\""},
      {"V(a", "Error: unbalenced parentheses in: \"«V(a»\""},
      {std::string(100'000, '('), "Internal Error"},
  };
  for (const auto& [text, message] : cases) {
    RealWaveExpr expr;
    EXPECT_EQ(expr.Compile(text, data, options), message);
    // An expression that failed to compile can still be evaluated and gives 0.
    EXPECT_EQ(expr.Evaluate(0, 0), 0);
  }
  // This one compiles, but the root of a negative number has no place in the order of the table.
  // That only shows during evaluation, which gives 0 and keeps an error text to be asked for.
  const RealWaveExpr unordered = Real("table(sqrt(-V(a)),0,0,1,1)", data);
  EXPECT_EQ(unordered.Evaluate(0, 0), 0);
  EXPECT_NE(unordered.EvaluationError(), "");
}

TEST_F(WaveExpr, DerivativesAgreeWithFiniteDifferences) {
  CRawData& data = Lines();
  std::vector<std::string> texts = {
      "V(a)**V(b)",       "V(a)**3/V(b)",   "pwr(-V(a),V(b))",         "pwrs(-V(a),1.5)",       "hypot(V(a),V(b))",
      "atan2(V(a),V(b))", "min(V(a),V(b))", "max(V(a),V(b))",          "limit(9,V(a),V(b))",    "if(1,V(a),V(b))",
      "mod(V(a),1)*time", "acosh(V(a))",    "table(V(a),0,0,1,1,2,5)", "table(V(a),0,0,1,V(b))"};
  for (const char* function : {"sin",   "cos", "tan", "asin",  "acos", "atan", "sinh",  "cosh",   "tanh",  "asinh",
                               "atanh", "exp", "ln",  "log10", "sqrt", "abs",  "uramp", "square", "floor", "-"}) {
    texts.push_back(Format("%s(V(a)/3)", function));
  }
  for (const std::string& text : texts) {
    const RealWaveExpr expr = Real(text, data);
    // The time 1.2 gives V(a) = 1.6 and V(b) = 1.8, away from the kinks of min, max, mod, floor
    // and the table, where the two sides would have different slopes. min and max switch at t =
    // 4/3, for example. The point stays 1 while the abscissa moves, so both values come from the
    // same segment.
    const double slope = (expr.Evaluate(1, 1.2 + 1e-6) - expr.Evaluate(1, 1.2 - 1e-6)) / 2e-6;
    EXPECT_NEAR(Real("d(" + text + ")", data).Evaluate(1, 1.2), slope, 1e-7) << text;
  }
}

TEST_F(WaveExpr, BlocksGiveTheValuesOfSinglePoints) {
  CRawData& data = Lines();
  const RealWaveExpr expr = Real("d(V(a)*V(b))*max(V(a),time)-V(b)/I(r)", data);
  std::vector<double> values(590);
  // Points 10 to 599 are covered, up to the very last one. The comparison is exact, so block and
  // single evaluation have to do the same arithmetic in the same order.
  expr.EvaluatePoints(10, values);
  for (size_t k = 0; k < values.size(); ++k) ASSERT_EQ(values[k], expr.Evaluate(10 + k, 10 + k));
}

TEST_F(WaveExpr, MarkedPointsAreJoinedByParabolas) {
  // A negative time marks its point, and the real time is its absolute value. The parabola through
  // the marked point 1 and its neighbours is t², and it holds on both sides: 0.25 at 0.5, 2.25 at
  // 1.5, with a slope of 3 there. Point 3 has no right neighbour, so the segment before it stays
  // straight: 4.5 at 2.5.
  CRawData& data = Open({.variables = {"time time", "V(x) voltage"}, .rows = {{0, 0}, {-1, 1}, {2, 4}, {-3, 5}}});
  EXPECT_DOUBLE_EQ(Real("V(x)", data).Evaluate(1, 1.5), 2.25);
  EXPECT_DOUBLE_EQ(Real("V(x)", data).Evaluate(0, 0.5), 0.25);
  EXPECT_DOUBLE_EQ(Real("d(V(x))", data).Evaluate(1, 1.5), 3);
  EXPECT_DOUBLE_EQ(Real("V(x)", data).Evaluate(2, 2.5), 4.5);  // A marked last point has no parabola.
}

TEST_F(WaveExpr, StepsAreKeptApart) {
  CRawData& data = Open({.flags = "real forward stepped",
                         .variables = {"time time", "V(a) voltage"},
                         .rows = {{0, 0}, {1, 1}, {2, 2}, {0, 0}, {1, 2}, {2, 4}}});
  const auto values = [&](std::string_view text) {
    std::vector<double> all(6);
    Real(text, data).EvaluatePoints(0, all);
    return all;
  };
  // V(a)@2 gives the values of step 2 at the matching abscissa, whichever step is being evaluated,
  // so both steps show the same difference.
  EXPECT_EQ(values("V(a)@2-V(a)@1"), (std::vector<double>{0, 1, 2, 0, 1, 2}));
  // The slope at the last point of step 1 must come from within that step; across the border the
  // time falls from 2 to 0.
  EXPECT_EQ(values("d(V(a))"), (std::vector<double>{1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(values("d(V(a)@1)"), std::vector<double>(6, 1));
  // Past the end of step 1 its last value, 2, is held.
  EXPECT_EQ(Real("V(a)@1", data).Evaluate(5, 9), 2);
  EXPECT_EQ(RealWaveExpr().Compile("V(a)@3", data, options),
            "Invalid @step request:\n   This data set only contains 2 steps, not 3.\n");
  // Ground is the number 0, which has no steps, and "@" starts no token.
  for (const char* text : {"V(0)@2", "v(gnd, a)@1"}) {
    const std::string error = RealWaveExpr().Compile(text, data, options);
    EXPECT_TRUE(error.starts_with("Error: unknown token in: \"")) << text << ": " << error;
  }
}

TEST_F(WaveExpr, Units) {
  CRawData& data = Lines();
  options.definitions = std::make_shared<ParamDefinitions>(ParamDefinitions{{"slew", "1V/1s"}});
  // A unit written behind a number counts, so 5mV*V(a) is V², while 1meg has none. A bare 0 in
  // if() takes the unit of the other branch. Powers may be halves: V·A to the 1.5 is written as
  // V½A½W.
  const std::pair<const char*, const char*> cases[] = {
      {"V(a)*I(r)", "W"},      {"V(a)/I(r)", "ohm"},     {"d(V(a))", "V/s"},
      {"V(a)*I(r)*time", "J"}, {"V(a)**2*I(r)", "VW"},   {"1/time", "s-1"},
      {"5mV*V(a)", "V²"},      {"1meg*V(a)", "V"},       {"sqrt(V(a)**2)", "V"},
      {"sin(V(a))", ""},       {"V(a)/V(b)", ""},        {"slew*2", "V/s"},
      {"I(r)/V(a)", "ohm-1"},  {"if(time,0,I(r))", "A"}, {"(V(a)*I(r))**1.5", "V½A½W"},
  };
  for (const auto& [text, unit] : cases) EXPECT_EQ(Real(text, data).UnitText(), unit) << text;
}

TEST_F(WaveExpr, NoiseDensitiesAddInPower) {
  CRawData& data = Lines("Noise Spectral Density - (V/Hz\xBD or A/Hz\xBD)");
  EXPECT_EQ(Real("V(a)", data).UnitText(), "V/Hz½");
  EXPECT_EQ(Real("V(a)*V(a)", data).UnitText(), "V²/Hz");
  // Densities add as squares: √(1.5² + 2²) = 2.5. V(a,b) gives the same sum, though it is written
  // as a difference. An explicit minus subtracts the squares and takes the root of the magnitude:
  // √|2.25 - 6.25| = 2.
  EXPECT_DOUBLE_EQ(Real("V(a)+V(b)", data).Evaluate(1, 1), 2.5);
  EXPECT_DOUBLE_EQ(Real("V(a,b)", data).Evaluate(1, 1), 2.5);
  EXPECT_DOUBLE_EQ(Real("V(a)-2.5", data).Evaluate(1, 1), 2);
}

TEST_F(WaveExpr, PlotDefs) {
  PlotDefsLibrary library(folder.PathOf("new/plot.defs"));
  ASSERT_EQ(library.CreateIfMissing(), "");
  EXPECT_TRUE(library.Definitions()->empty());
  folder.Write("new/plot.defs",
               ".func f(x) {2*x}\n.FUNC g(x, time) ; comment\n+ {f(x)-time*V(a)}\n.func loop(x) {loop(x)+loop(x)}\n"
               ".PARAM gain=2*base base=1.5 ; comment\n.param p=p+1\n.param broken=\n");
  // The new contents don't show yet; the definitions are taken from the file once
  // saveOpenDocuments is set and returns true.
  EXPECT_TRUE(library.Definitions()->empty());
  library.saveOpenDocuments = [] { return true; };
  options.definitions = library.Definitions();
  // One broken line is reported, but the other definitions remain usable, as the cases below show.
  EXPECT_EQ(library.ErrorText(), "Missing value of parameter \"broken\"");

  CRawData& data = Lines();
  EXPECT_EQ(Real("f(1+2)", data).Evaluate(0, 0), 6);
  // gain uses base, which is defined after it: 2 * 1.5 = 3, so f(gain) is 6. The parameter named
  // time is 2 and V(a) at time 2 is 2, which gives 6 - 4 = 2.
  EXPECT_EQ(Real("g(gain,2)", data).Evaluate(2, 2), 2);
  // loop doubles with each expansion, so it has to be stopped by a limit; a wrong number of
  // arguments gives the same message.
  EXPECT_EQ(RealWaveExpr().Compile("loop(1)", data, options), "Trouble expanding user-defined function \"loop\"");
  EXPECT_EQ(RealWaveExpr().Compile("f(1,2)", data, options), "Trouble expanding user-defined function \"f\"");
  EXPECT_EQ(RealWaveExpr().Compile("p", data, options), "Error: unresolved user parameter in: \"«p»\"");
}

TEST_F(WaveExpr, ComplexValues) {
  CRawData& data = Open(LowPass({1e-3, 2e-3}));
  const double corner = 159.155;
  // The corner falls between two points of the sweep, so the cases evaluate at the exact
  // frequency, starting from the point before it.
  const size_t point = data.FindPoint(data.StepRange(0), corner);
  // At the corner V(out) is 0.5 - 0.5i. "^" is a power here, not the exclusive or of real
  // expressions. The group delay of a low-pass is τ / (1 + (ωτ)²), half of 1 ms at the corner. The
  // slope of the magnitude times the frequency is -1 / 2^1.5 = -√0.125. Step 2 has twice the time
  // constant, so 1/V(out)@2 is 1 + 2i.
  const std::tuple<const char*, Complex, double> atCorner[] = {
      {"2^3", 8, 0},
      {"sqrt(-4)+2ki*i", {-2000, 2}, 0},
      {"asin(1)", 90, 1e-12},
      {"w/freq", 2 * std::numbers::pi, 1e-12},
      {"re(db(V(out)))", -3.0103, 1e-3},
      {"ph(V(out))", -45, 1e-2},
      {"tg(V(out))", 0.5e-3, 5e-6},
      {"tg(1/(1+i*w*1m))", 0.5e-3, 1e-7},
      {"d(mag(V(out)))*freq", -std::sqrt(0.125), 1e-3},
      {"V(0,out)", {-0.5, 0.5}, 1e-4},
      {"1/V(out)@2", {1, 2}, 1e-5},
  };
  for (const auto& [text, value, tolerance] : atCorner) {
    EXPECT_LE(std::abs(Cplx(text, data).EvaluateAt(point, corner) - value), tolerance) << text;
  }
  // At 1 Hz, far below its corner, the second step shows nearly its whole time constant of 2 ms as
  // delay.
  EXPECT_NEAR(Cplx("tg(V(out))", data).Evaluate(data.StepRange(1).first).real(), 2e-3, 1e-5);
  EXPECT_EQ(Cplx("V(out)/I(R1)", data).UnitText(), "ohm");
  EXPECT_EQ(Cplx("d(V(out))", data).UnitText(), "V/Hz");
  EXPECT_EQ(ComplexWaveExpr().Compile("1<2", data, options), "Error: unknown token in: \"1«<»2\"");
  EXPECT_TRUE(ComplexWaveExpr().Compile("d(ph(V(out)))", data, options).starts_with("Ph() differentiation"));
}

}  // namespace
}  // namespace orvane
