/*
 * Reads sweep, analysis, option and output statements and compares what the reader made of them
 * with short texts. The sweep tests expand ranges into values, then build the netlist a second
 * time with chosen settings through a recording builder. The command tests look at the jobs,
 * options, initial values and control cards of the first build, and at the log for statements that
 * were passed over.
 */
#include <gtest/gtest.h>

#include "engine/netlist/recording_builder.h"

namespace orvane {
namespace {

std::string Numbers(const std::vector<double>& values) {
  std::string text;
  for (const double value : values) AppendFormat(text, " %.4g", value);
  return text;
}

TEST(Sweeps, EndOnTheirStopValue) {
  // A step that doesn't divide the range is cut short at the stop: 0 to 1 by .3 ends with 0.9 and
  // 1. A linear step takes its sign from the direction, so .2 to -.1 by .1 falls. Two points per
  // decade multiply by the root of 10, about 3.162.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {".step V1 0 1 .3", "v1 0 0.3 0.6 0.9 1"},
      {".step param R .2 -.1 .1", "r 0.2 0.1 0 -0.1"},
      {".step dec param R 1 100 2", "r 1 3.162 10 31.62 100"},
      {".step oct temp 8 1 1", "temp 8 4 2 1"},
      {".step NPN 2N2222(VAF) list 5 {2*3}", "2n2222(vaf) 5 6"},
      {".temp 0 50", "temp 0 50"},
  };
  for (const auto& [card, expected] : cases) {
    const ReadNetlist read(card);
    ASSERT_EQ(read.error, "");
    const SweptQuantity& sweep = read.reader->Steps().at(0);
    EXPECT_EQ(sweep.target.Label() + Numbers(SweepValues(sweep.range)), expected);
  }
  // For frequencies the last number counts points and is no step: three points from 10 to 20 are
  // 10, 15 and 20.
  EXPECT_EQ(Numbers(SweepFrequencies({SweepScale::kLinear, 10, 20, 3})), " 10 15 20");
}

TEST(Sweeps, ChangeParametersSourcesModelsAndTemperatureInEachBuild) {
  ReadNetlist read(
      ".step param p list 1 2\n.step V1 list 1 2\n.step d m(n) list 1 2\n.temp 1 2\n"
      "V1 a 0 9\nD1 a 0 m {p+temp}\n.model m d n=9\nR1 a 0 {mc(1,.5)}");
  std::vector<SweepSetting> settings;
  // Each swept quantity is set to 2, so the diode's area {p+temp} becomes 4. The settings of the
  // source and the model are recorded after the card's own values, as in dc=9 dc=2.
  for (const SweptQuantity& sweep : read.reader->Steps()) settings.push_back({sweep.target, 2});
  RecordingBuilder builder;
  const Netlist netlist = read.reader->Build(builder, settings);
  EXPECT_EQ(builder.elements[0], "v1 a 0 <Vsource V> dc=9 dc=2");
  EXPECT_EQ(builder.elements[1], "d1 a 0 <Diode m n=9 n=2> area=4");
  // mc() gives another value in each build, so the resistor must differ from that of the first
  // one.
  EXPECT_NE(builder.elements[2], read.builder.elements[2]);
  EXPECT_EQ(netlist.options.back().value, 2);
}

TEST(Commands, GiveOneAnalysisWithTheOperatingPointBeforeIt) {
  const ReadNetlist read(".tran 1u {2*t} 1m 5u uic startup\n.ac dec 1 1 10\n.op\n.param t=1");
  ASSERT_EQ(read.netlist.jobs.size(), 2u);
  const auto& transient = std::get<TransientJob>(read.netlist.jobs[1].settings);
  EXPECT_EQ(Numbers({transient.printStep, transient.stop, transient.start, transient.maxStep}), " 1e-06 2 0.001 5e-06");
  EXPECT_TRUE(transient.uic && transient.startup && !transient.steady);
  EXPECT_NE(read.log.find(".ac dec 1 1 10"), kNotFound);

  const ReadNetlist dc(".dc param r 1 2 1 V2 list 3 4 oct temp 1 4 1\nR1 a 0 {r}");
  EXPECT_EQ(std::get<DcJob>(dc.netlist.jobs.at(0).settings).sweeps.size(), 3u);
  // After a source's name, a bracket or a call is its starting value, not a model's parameter.
  const ReadNetlist called(".dc V1 sq(x) (3) 1\n.func sq(y) {y*y}\n.param x=2");
  const SweepRange& range = std::get<DcJob>(called.netlist.jobs.at(0).settings).sweeps.at(0).range;
  // With x=2, sq(x) gives the start 4, and (3) is the stop.
  EXPECT_EQ(Numbers({range.start, range.stop}), " 4 3") << called.error;
  const ReadNetlist noise(".noise V(out, ref) V1 oct 10 1 100k");
  EXPECT_EQ(std::get<NoiseJob>(noise.netlist.jobs.at(0).settings).output.reference, "ref");
}

TEST(Commands, OptionsInitialValuesAndOutputStatements) {
  const ReadNetlist read(
      ".param f=1k\n.opt method=Gear nomarch reltol={1/f}\nX1 a s\n.subckt s p\n.ic V(p)=1 V(n)={f} I(L1)=2\n.ends\n"
      ".wave \"Out.wav\" 16 {f} V(a)\n.meas x PARAM {f}\n.zork");
  const Netlist& netlist = read.netlist;
  std::string text;
  for (const OptionSetting& option : netlist.options) {
    AppendFormat(text, "%s=%s/%g ", option.name, option.text, option.value.value_or(0));
  }
  for (const InitialValue& initial : netlist.initialConditions)
    AppendFormat(text, "%s=%g ", initial.probe.name, initial.value);
  for (const ControlCard& card : netlist.controlCards) text += card.original + " ";
  // Names inside X1 are resolved from the top level: port p becomes node a, the inner node n
  // becomes x1:n. The {f} in .wave is replaced by 1000, while .meas keeps its braces.
  EXPECT_EQ(text,
            "method=Gear/0 nomarch=/0 reltol={1/f}/0.001 a=1 x1:n=1000 l:x1:1=2 "
            ".wave \"Out.wav\" 16 1000 V(a) .meas x PARAM {f} ");
  EXPECT_NE(read.log.find("line 10: .zork"), kNotFound);
}

}  // namespace
}  // namespace orvane
