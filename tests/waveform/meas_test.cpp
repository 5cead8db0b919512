/*
 * Runs measurement and Fourier scripts on small hand-built waveforms and compares the reports with
 * exact text, or with numbers picked out of it. Most cases go through Run, which writes the script
 * beside the data, executes it and returns the report or the failure message. A report with a
 * table of steps can go on to SteppedRaw, which turns a log into a raw file and opens it, so that
 * the writer of the tables and their reader are checked against each other. Expected figures
 * follow by hand from the shape of the waveform, so a change to a waveform means working out its
 * figures again.
 */
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "raw_fixture.h"
#include "waveform/meas/fourier.h"
#include "waveform/meas/meas_script.h"
#include "waveform/meas/stepped_meas.h"

namespace orvane {
namespace {

// Scripts, reports and logs have fixed names in the test's folder, so a second Run or SteppedRaw
// writes over the files of the one before. Run therefore hands back the text itself, not a path.
class Meas : public RawTest {
 protected:
  // The report of a script, without its first line, or else the message of its failure.
  std::string Run(CRawData& data, std::string_view script) {
    MeasFormat format;
    const std::string output = folder.PathOf("a.mout");
    const Status status = ExecuteMeasScript(folder.Write("a.meas", script), output, data, {}, format);
    const std::string report = ReadTextFile(output)->text;
    // A report without a line break comes back whole: find gives npos, and npos + 1 wraps to 0.
    return status ? report.substr(report.find('\n') + 1) : status.Message();
  }

  static double NumberAfter(std::string_view text, std::string_view label) {
    // The first occurrence of the label counts, so a label has to be chosen to match the intended
    // line first. A missing label gives NAN, which fails any EXPECT_NEAR because no comparison
    // with NAN holds. The rest of the report still follows the number, so parsing has to stop
    // where the number ends.
    const size_t at = text.find(label);
    return at == kNotFound ? NAN : ParseDecimal(text.substr(at + label.size()));
  }

  // The raw file that a log of three steps and these tables gives.
  std::unique_ptr<CRawData> SteppedRaw(std::string_view tables) {
    // The three .step lines fix the number of steps, so each table passed in needs the rows 1 to 3
    // to be accepted.
    const std::string log =
        folder.Write("run.log", EncodeText(".step r=1\n.step r=2\n.step r=3\n" + std::string(tables)));
    // This has to be EXPECT, since ASSERT can't be used in a function that returns a value.
    // Callers check the returned pointer before they use it.
    EXPECT_TRUE(WriteSteppedMeasRawOfLog(log));
    return CRawData::Open(log + ".raw");
  }
};

TEST_F(Meas, OnTriangles) {
  CRawData& data = Open(Polyline({0, 1, 0, 1, 0}));
  // Reversed limits change the sign of an integral: 0.5 to 3.5 holds 0.375 + 0.5 + 0.5 + 0.375 =
  // 1.75, so FROM 3.5 TO 0.5 gives -1.75. V(x)**2=0.5 is met at 0.707107, not 0.5, because the
  // waveform is interpolated before it is squared. A PARAM may use a result defined further down:
  // b is 1 and n is 3, so a is 3. A card for another analysis, such as "ac" here, is skipped
  // without a word, while a value never reached, a point past the end or a reference to itself
  // fails that measurement by name.
  const std::pair<const char*, const char*> cases[] = {
      {".meas a AVG V(x)", "a: AVG(V(x))=0.5 FROM 0 TO 4\n"},
      {".MEASURE TRAN a GOAL=1 RMS {V(x)}", "a: RMS(V(x))=0.577343 FROM 0 TO 4\n"},
      {".meas a INTEG V(x) FROM=3.5 TO 0.5", "a: INTEG(V(x))=-1.75 FROM 3.5 TO 0.5\n"},
      {".meas a PP V(x)", "a: PP(V(x))=1 FROM 0 TO 4\n"},
      {".meas a MIN V(x) + 1 FROM .5 TO 1.25", "a: MIN(V(x) + 1)=1.5 FROM 0.5 TO 1.25\n"},
      {".meas a AVG V(x) FROM .5 TO .5", "a: AVG(V(x))=0.5 FROM 0.5 TO 0.5\n"},
      {".meas a WHEN V(x)=0.25 RISE=2", "a: V(x)=0.25 AT 2.25\n"},
      {".meas a WHEN V(x)=0.25 CROSS=2", "a: V(x)=0.25 AT 1.75\n"},
      {".meas a WHEN V(x)=0.5 CROSS=3", "a: V(x)=0.5 AT 2.5\n"},
      {".meas a WHEN V(x)=0.25 FALL=LAST", "a: V(x)=0.25 AT 3.75\n"},
      {".meas a WHEN V(x)=0.25 TD=1.5 RISE=1", "a: V(x)=0.25 AT 2.25\n"},
      {".meas a WHEN V(x)**2=0.5", "a: V(x)**2=0.5 AT 0.707107\n"},
      {".meas a TRIG V(x) VAL=.1 RISE=1\n+ TARG V(x)=.1 FALL=2", "a=3.8 FROM 0.1 TO 3.9\n"},
      {".meas a TRIG AT=1 TARG WHEN V(x)=.5 RISE=2", "a=1.5 FROM 1 TO 2.5\n"},
      {".meas a DERIV V(x) AT 1.5", "a: D(V(x))=-1 at 1.5\n"},
      {".meas a FIND V(x) AT 4", "a: V(x)=0 at 4\n"},
      {".param n=3\n.meas a PARAM 'b*n'\n.meas b MAX V(x)", "a: (b*n)=3\nb: MAX(V(x))=1 FROM 0 TO 4\n"},
      {".option measdgt=15\n.meas a PARAM pi", "a: pi=3.14159265359\n"},
      {".meas x WHEN V(x)=2\n.meas ac y PARAM 1", "\nMeasurement \"x\" FAIL'ed\n"},
      {".meas x FIND V(x) AT 4.1", "\nMeasurement \"x\" FAIL'ed\n"},
      {".meas x PARAM x", "\nMeasurement \"x\" FAIL'ed\n"},
      {".meas x FIND table(log(-V(x)), 0, 0, 1, 10) AT 1.5", "\nMeasurement \"x\" FAIL'ed\n"},
      {".meas x MAX table(log(-V(x)), 0, 0, 1, 10)", "\nMeasurement \"x\" FAIL'ed\n"},
      {".meas a AVG V(x) AT 1\n.meas b PARAM 1",
       ".meas a AVG V(x) AT 1\n  Error: AVG can not be measured at a point.\nb: 1=1\n"},
      {".meas t1 PARAM 1\n.meas T1 PARAM 2",
       "Multiply defined .measure result:  T1   \n\n  Each .measure statement needs a unique result name."},
  };
  // The last case compares the message of a failure instead of a report: names differing only in
  // case count as duplicates, and they stop the whole script, not just the second measurement.
  for (const auto& [script, report] : cases) EXPECT_EQ(Run(data, script), report) << script;
  EXPECT_TRUE(Run(data, ".meas tran").starts_with("No valid .measure statements"));

  // Writing the report over its own script is refused before anything is written, so the script
  // must still read as it did.
  const std::string script = folder.Write("self.mout", ".meas a PARAM 1");
  EXPECT_FALSE(ExecuteMeasScript(script, script, data, {}));
  EXPECT_EQ(folder.Read("self.mout"), ".meas a PARAM 1");
}

TEST_F(Meas, WordsThatAreNoKeywordsAreNamed) {
  CRawData& data = Open(Polyline({0, 1, 0, 1, 0}));
  // An unknown word costs only the text that it takes along. After FROMM=.5 is dropped, TO 1.5
  // still counts, and the average runs from 0: (0.5 + 0.375) / 1.5 = 0.583333. TD is a word of
  // other measurements but has no place after FIND ... AT, so it is warned about as well. Without
  // any known operation the measurement gives the span of the data, here 4. GOAL, MINVAL and
  // WEIGHT are accepted silently and leave the result alone.
  const std::pair<const char*, const char*> cases[] = {
      {".meas a AVGG V(x)",
       ".meas a AVGG V(x)\n  Warning: .meas knows no word \"AVGG\"; ignored \"AVGG V(x)\".\n"
       "a=4 FROM 0 TO 4\n"},
      {".meas a AVG V(x) FROMM=.5 TO 1.5",
       ".meas a AVG V(x) FROMM=.5 TO 1.5\n  Warning: .meas knows no word \"FROMM\"; ignored \"FROMM=.5\".\n"
       "a: AVG(V(x))=0.583333 FROM 0 TO 1.5\n"},
      {".meas a FIND V(x) AT 1 TD=1 WIDTH 2",
       ".meas a FIND V(x) AT 1 TD=1 WIDTH 2\n  Warning: .meas knows no word \"TD\"; ignored \"TD=1 WIDTH 2\".\n"
       "a: V(x)=1 at 1\n"},
      {".meas a FIND V(x) FROMM=1\n.meas b PARAM 1",
       ".meas a FIND V(x) FROMM=1\n  Error: FIND can not be evaluated over an interval.\n"
       "  Warning: .meas knows no word \"FROMM\"; ignored \"FROMM=1\".\nb: 1=1\n"},
      {".meas a GOAL=1 MINVAL=2 WEIGHT 3 MAX V(x)", "a: MAX(V(x))=1 FROM 0 TO 4\n"},
  };
  for (const auto& [script, report] : cases) EXPECT_EQ(Run(data, script), report) << script;
}

TEST_F(Meas, AFigureOfAnInfiniteQuantityIsNamedAsAnError) {
  CRawData& data = Open(Polyline({0, 1, 0, 1, 0}));
  // Division by zero gives 1e308 instead of an infinity, so the figure alone could pass for a real
  // one; hence the added error. It stands after the results of all measurements, which is why the
  // line of b comes before it.
  const std::pair<const char*, const char*> cases[] = {
      {".meas a WHEN V(x)/0=1",
       "a: V(x)/0=1 AT 0.1\n\nError: The measurement a is infinite at time = 0.1: its "
       "quantity is infinite at time = 0.1.\n"},
      {".meas a AVG V(x)/0 FROM 0.5 TO 1\n.meas b PARAM 1",
       "a: AVG(V(x)/0)=1e+308 FROM 0.5 TO 1\nb: 1=1\n\nError: The measurement a is infinite from time = 0.5 to 1: "
       "its quantity is infinite at time = 0.5.\n"},
  };
  for (const auto& [script, report] : cases) EXPECT_EQ(Run(data, script), report) << script;
}

TEST_F(Meas, OnOtherKindsOfRealData) {
  // An operating point has one row and no abscissa, so both variables are values, V(a,b) is 5 - 2
  // = 3, and FIND AT 0 reads that row.
  CRawData& op = Open({.plotName = "Operating Point", .variables = {"V(a) voltage", "V(b) voltage"}, .rows = {{5, 2}}});
  EXPECT_EQ(Run(op, ".meas op a PARAM V(a,b)\n.meas b FIND V(a) AT 0"), "a: V(a,b)=3\nb: V(a)=5 at 0\n");

  // The sweep runs downwards with V(x) = 2 * v1, yet the limits are given in rising order. The
  // middle of -1 to 1.5 is 0.25, so the average is 0.5.
  CRawData& falling = Open({.plotName = "DC transfer characteristic",
                            .flags = "real",
                            .variables = {"v1 voltage", "V(x) voltage"},
                            .rows = {{2, 4}, {1, 2}, {0, 0}, {-1, -2}}});
  EXPECT_EQ(Run(falling, ".meas a WHEN V(x)=-1\n.meas b AVG V(x) FROM -1 TO 1.5"),
            "a: V(x)=-1 AT -0.5\nb: AVG(V(x))=0.5 FROM -1 TO 1.5\n");

  // Noise densities are integrated as power: the root of 3² * 4 is 6, where a plain integral would
  // give 12. The last segment falls from 3 to 1, so 2.5 is met a quarter of the way along, at
  // 4.25.
  RawSpec noise = Polyline({3, 3, 3, 3, 3, 1});
  noise.plotName = "Noise Spectral Density - (V/Hz or A/Hz)";
  EXPECT_EQ(Run(Open(noise), ".meas noise a INTEG V(x) TO 4\n.meas b WHEN V(x)=2.5"),
            "a: INTEG(V(x))=6 FROM 0 TO 4\nb: V(x)=2.5 AT 4.25\n");
}

TEST_F(Meas, OnComplexData) {
  CRawData& data = Open(LowPass({1e-3}));
  // The corner of a 1 ms low-pass lies at 1 / (2π * 1 ms) = 159.155 Hz, where the output is
  // -3.0103 dB at -45 degrees. The second measurement uses the result f of the first as its point.
  // The sweep ends at 100 kHz: 101k is refused, but a limit past the end by no more than rounding,
  // 100.00000001k, is still taken.
  const std::string report = Run(data,
                                 ".meas ac f WHEN mag(V(out))=sqrt(.5)\n.meas g FIND V(out) AT f\n"
                                 ".meas x FIND V(out) AT 101k\n.meas top MIN V(out) FROM 1 TO 100.00000001k");
  // This label finds the line of f because WHEN writes "AT" in capitals, while FIND writes "at".
  EXPECT_NEAR(NumberAfter(report, " AT "), 159.155, 0.02);
  EXPECT_NEAR(NumberAfter(report, "g: V(out)=("), -3.0103, 1e-3);
  EXPECT_NEAR(NumberAfter(report, "dB,"), -45, 1e-2);
  EXPECT_TRUE(ContainsNoCase(report, "\"x\" FAIL'ed"));
  EXPECT_NEAR(NumberAfter(report, "MIN(V(out))=("), -55.96, 0.01);
}

TEST_F(Meas, AFailedStepKeepsItsRow) {
  // The time going back to 0 starts a new step, so these are three steps of two points, with peaks
  // of 1, 2 and 3.
  CRawData& data = Open({.flags = "real forward stepped",
                         .variables = {"time time", "V(x) voltage"},
                         .rows = {{0, 0}, {1, 1}, {0, 0}, {1, 2}, {0, 0}, {1, 3}}});
  const std::string report = Run(data, ".meas top MAX V(x)\n.meas t WHEN V(x)=1.5");
  EXPECT_EQ(report,
            "\nMeasurement: top\n  step\tMAX(V(x))\tFROM\tTO\n     1\t1\t0\t1\n     2\t2\t0\t1\n     3\t3\t0\t1\n"
            "\nMeasurement: t\n  step\tV(x)=1.5\n     1\tnan\n     2\t0.75\n     3\t0.5\n");
  // The first step never reaches 1.5. Its row has to stay as nan, because the reader of the log
  // wants the step numbers without a gap. Read back, variable 0 is the step parameter, 1 is top
  // and 2 is t; FROM and TO become no variables.
  const auto plot = SteppedRaw(report);
  ASSERT_TRUE(plot);
  EXPECT_EQ(plot->Variables()[0].name, "r");
  EXPECT_EQ(plot->Column(1)[2], 3);
  EXPECT_TRUE(std::isnan(plot->Column(2)[0]));
}

TEST_F(Meas, EveryComplexFormatReadsBackTheSame) {
  CRawData& data = Open(LowPass({1e-3, 2e-3, 3e-3}));
  for (const char* format : {"polar", "Cartesian", "bode"}) {
    // At 159.155 Hz the product of angular frequency and time constant is 1, 2 and 3 for the three
    // steps, so the third value is 1 / (1 + 3i) = 0.1 - 0.3i. The tolerance leaves room for the
    // digits lost in the printed report.
    const auto plot = SteppedRaw(Run(data, Format(".option meascplxfmt=%s\n.meas g FIND V(out) AT 159.155", format)));
    ASSERT_TRUE(plot && plot->IsComplex());
    EXPECT_LT(std::abs(plot->ComplexValue(1, 2) - std::complex(0.1, -0.3)), 1e-4) << format;
  }
}

TEST_F(Meas, SteppedLogs) {
  // The names gmag and gphi make one complex variable g, with the magnitude in decibels and the
  // phase in degrees: 20 dB at 90 degrees is 10i. One table ends its lines with CR LF and the
  // other with LF, and both have to be read.
  const std::string magnitude = "Measurement: gmag\r\n  step\tx\r\n 1\t0\r\n 2\t20\r\n 3\t40\r\n";
  const auto plot = SteppedRaw(magnitude + "Measurement: gphi\n  step\tx\n 1\t0\n 2\t90\n 3\t0\n");
  ASSERT_TRUE(plot && plot->VariableCount() == 2);
  EXPECT_EQ(plot->Variables()[1].name, "g");
  EXPECT_LT(std::abs(plot->ComplexValue(1, 1) - std::complex(0.0, 10.0)), 1e-12);

  // A pair is joined in the place of its first column; the other columns are written as they are.
  const auto rows = [](std::string_view name, std::string_view values) {
    return Format("Measurement: %s\n  step\tMAX(V(x))\tFROM\tTO\n%s", name, values);
  };
  // xre and xim give x = 4 + 5i. yphi has no partner ymag, so it keeps its full name and its plain
  // values, and real columns get an imaginary part of 0 once the file is complex.
  const auto mixed = SteppedRaw(
      rows("vmax", " 1\t1\t0\t1\n 2\t2\t0\t1\n 3\t3\t0\t1\n") + rows("xre", " 1\t4\t0\t1\n 2\t4\t0\t1\n 3\t4\t0\t1\n") +
      rows("xim", " 1\t5\t0\t1\n 2\t5\t0\t1\n 3\t5\t0\t1\n") + rows("yphi", " 1\t6\t0\t1\n 2\t7\t0\t1\n 3\t8\t0\t1\n"));
  ASSERT_TRUE(mixed && mixed->IsComplex());
  std::vector<std::string> names;
  for (const RawVariable& variable : mixed->Variables()) names.push_back(variable.name);
  EXPECT_EQ(names, (std::vector<std::string>{"r", "vmax", "x", "yphi"}));
  EXPECT_EQ(mixed->ComplexValue(1, 2), std::complex(3.0, 0.0));
  EXPECT_EQ(mixed->ComplexValue(2, 1), std::complex(4.0, 5.0));
  EXPECT_EQ(mixed->ComplexValue(3, 0), std::complex(6.0, 0.0));

  const std::string steps = ".step a=1\n.step a=2\n.step a=3\n";
  // Each log breaks one rule: there are steps, there is a table, its rows start at 1 and go up by
  // one, a column keeps its type, and the table has as many rows as there are steps. In the last
  // case six steps meet three rows. Messages are compared to the letter, so their spelling is part
  // of the test.
  const std::pair<std::string, const char*> cases[] = {
      {magnitude, "No .step'ed data found."},
      {steps, "No .measure data."},
      {steps + ReplaceAll(magnitude, " 1\t0\r\n", ""), "Initial step index error."},
      {steps + ReplaceAll(magnitude, " 2\t20\r\n", ""), "subsqent index error"},
      {steps + ReplaceAll(magnitude, "40", "(1,2)"), "Unexpected data type change"},
      {steps + steps + magnitude, "Incoherent .measure data"},
  };
  for (const auto& [log, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseSteppedMeasLog(log, error));
    EXPECT_EQ(error, message);
  }
}

TEST_F(Meas, FourierOfASquareWave) {
  // The level of 7 in the first millisecond is a lead-in that must not count, as by default only
  // the last period is analysed. Two rows at the same time make a vertical edge of the square
  // wave.
  CRawData& data = Open({.variables = {"time time", "V(x) voltage"},
                         .rows = {{0, 7}, {1e-3, 7}, {1e-3, 1}, {1.5e-3, 1}, {1.5e-3, -1}, {2e-3, -1}},
                         .text = true});
  const std::string report = Run(data, ".four 1k V(x) v (x,0) V(zz)");
  // A square wave of ±1 has a fundamental of 4/π = 1.273. The harmonics 3, 5, 7 and 9 give a
  // distortion of √(1/9 + 1/25 + 1/49 + 1/81) = 42.88 %, and the figure in brackets, √(π²/8 - 1) =
  // 48.34 %, counts all harmonics.
  EXPECT_TRUE(ContainsNoCase(report, "    1   \t 1.000e+03\t 1.273e+00\t 1.000e+00\t"));
  EXPECT_NEAR(NumberAfter(report, "Distortion: "), 42.88, 0.01);
  EXPECT_NEAR(NumberAfter(report, "%("), 48.34, 0.01);
  const std::string once = Run(data, ".four 1k V(x)");
  // The line breaks around a single table are cut off, so that the report of two quantities can be
  // put together from it. V(x,0) is V(x) against ground and has the same figures, and an unknown
  // quantity adds a line without spoiling the others.
  const std::string table = once.substr(1, once.size() - 2);
  EXPECT_EQ(report, "\n" + table + ReplaceAll(table, "V(x)", "V(x,0)") +
                        ".fourier quantity \"V(zz)\" not pressent in data.\n\n");
  // A period count of -1 takes all the data, lead-in included: 7 for half of the time and a mean
  // of 0 for the rest make 3.5.
  EXPECT_NEAR(NumberAfter(Run(data, ".four 1k 3 -1 V(x)"), "DC component:"), 3.5, 1e-9);

  for (const char* card : {".four -1k V(x)", ".four 1e30 9 -1 V(x)", ".four 1k 2000000000 V(x)"}) {
    EXPECT_TRUE(Run(data, card).starts_with("\nBad frequency")) << card;
  }
  EXPECT_TRUE(Run(data, ".four 1k -3 V(x)").starts_with("Bad number given for the number of harmonics, -3,"));

  // A period longer than the data, or fewer periods of data than asked for, give no figures at all.
  for (const char* card : {".four 100 V(x)", ".four 1k 9 3 V(x)", ".four 400 9 -1 V(x)"}) {
    const std::string text = Run(data, card);
    EXPECT_TRUE(text.starts_with("\nNote: .fourier needs ")) << card << text;
    EXPECT_TRUE(ContainsNoCase(text, "but the waveform holds 0.002 s.\n      No Fourier analysis performed.")) << text;
    EXPECT_FALSE(ContainsNoCase(text, "Distortion")) << card;
  }
}

TEST_F(Meas, FourierOfNoFundamentalGivesNoRatios) {
  // A constant has no fundamental, so every ratio to it would be 0/0. The report has to say so in
  // words and leave out the distortion.
  CRawData& data = Open({.variables = {"time time", "V(x) voltage"}, .rows = {{0, 2}, {1e-3, 2}, {2e-3, 2}}});
  const std::string report = Run(data, ".four 1k V(x)");
  EXPECT_TRUE(ContainsNoCase(report, "DC component:2\n\nNote: V(x) has no component at 1000 Hz")) << report;
  EXPECT_FALSE(ContainsNoCase(report, "nan")) << report;
  EXPECT_FALSE(ContainsNoCase(report, "Total Harmonic Distortion")) << report;
}

TEST_F(Meas, FourierOfALargeWaveformIsThatOfItsShape) {
  const auto report = [&](double amplitude) {
    // The default flags store doubles, which the amplitude of 1e200 needs, as a float ends near
    // 3.4e38.
    RawSpec spec = {.variables = {"time time", "V(x) voltage"}};
    for (int k = 0; k <= 400; ++k) {
      const double phase = 2 * std::numbers::pi * k / 400;
      spec.rows.push_back({k / 400e3, amplitude * (std::sin(phase) + 0.2 * std::sin(2 * phase))});
    }
    return Run(Open(spec), ".four 1k V(x)\n.meas r RMS V(x)");
  };
  const std::string small = report(1);
  // The square of 1e200 overflows a double, so sums of squares only work if the values are scaled
  // first. The ratios have to match those of the small waveform, whose second harmonic of 0.2
  // gives 20 %.
  const std::string large = report(1e200);
  EXPECT_NEAR(NumberAfter(small, "Distortion: "), 20, 0.01) << small;
  EXPECT_NEAR(NumberAfter(large, "Distortion: "), NumberAfter(small, "Distortion: "), 1e-6) << large;
  EXPECT_NEAR(NumberAfter(large, "%("), NumberAfter(small, "%("), 1e-6) << large;
  EXPECT_NEAR(NumberAfter(large, "RMS(V(x))=") / 1e200, NumberAfter(small, "RMS(V(x))="), 1e-6) << large;
}

TEST_F(Meas, PowerFactorCountsTheTimeOffset) {
  // The current is -sin at the time t + 0.3, and the header gives the offset of 0.3. Only with the
  // offset added does the current start at phase zero, leaving the π/3 of the source from the
  // hook: PF = cos 60° = 0.5. Ignoring the offset would turn the phase by 0.3 periods, or 108
  // degrees.
  RawSpec spec = {.variables = {"time time", "I(v1) device_current"}, .extraLines = "Offset: 0.3\n"};
  for (int k = 0; k <= 200; ++k) spec.rows.push_back({k / 200.0, -std::sin(2 * std::numbers::pi * (k / 200.0 + 0.3))});
  FourierReport report;
  const FourierHooks hooks = {.sourcePhase = [](const std::string&) { return std::numbers::pi / 3; }};
  ASSERT_TRUE(PerformFourier(".four 1 i(v1)", &Open(spec), {}, hooks, report));
  EXPECT_NEAR(NumberAfter(report.text, "PF="), 0.5, 1e-5);
}

}  // namespace
}  // namespace orvane
