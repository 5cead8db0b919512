#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include <sstream>
#include "engine/analyses/frequency_response.h"
#include "engine/kit/simulate.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using testing::Contains;
using testing::Field;
using testing::HasSubstr;

const PowerTableEntry& Entry(const RunResult& result, std::string_view name) {
  const auto found = std::ranges::find(result.power.entries, name, &PowerTableEntry::name);
  if (found == result.power.entries.end()) throw std::runtime_error("no entry " + std::string(name));
  return *found;
}

TEST(PowerReports, AverageTheDissipationAndTheSignals) {
  const SimResult result = Simulate("I1 0 a 1\n R1 a 0 1\n I2 0 b SINE(0 1 1k)\n R2 b 0 1\n .tran 0 10m 0 1u steady\n");
  ASSERT_TRUE(result.ok) << result.errorText;
  EXPECT_NEAR(result.power.timeBase, 10e-3, 1e-9);
  EXPECT_NEAR(Entry(result, "r1").averagePower, 1, 1e-6);
  const SignalStatistics& sine = Entry(result, "r2").ports[0].current;
  EXPECT_NEAR(sine.average, 0, 1e-4);
  EXPECT_NEAR(sine.rms, 1 / std::numbers::sqrt2, 1e-4);
  EXPECT_NEAR(sine.rectifiedAverage, 2 / std::numbers::pi, 1e-4);
  EXPECT_NEAR(sine.maximum, 1, 1e-3);
  // The sources deliver what the resistors take.
  EXPECT_NEAR(Entry(result, "i1").averagePower + Entry(result, "r1").averagePower, 0, 1e-6);
}

// The current into a port counts the devices of the calls inside too.
TEST(PowerReports, GiveTheCurrentAndVoltageOfEachPortOfACall) {
  const SimResult result = Simulate(
      "I1 0 a SINE(0 1 1k)\n XU1 a 0 load\n .subckt load p n\n X2 p n inner\n .ends\n"
      ".subckt inner x y\n R1 x y 2\n .ends\n .tran 0 10m 0 1u steady\n");
  ASSERT_TRUE(result.ok) << result.errorText;
  const PowerTableEntry& call = Entry(result, "u1");
  EXPECT_NEAR(call.averagePower, 1, 1e-4);
  ASSERT_EQ(call.ports.size(), 2u);
  const PortStatistics &p = call.ports[0], &n = call.ports[1];
  EXPECT_NEAR(p.current.rms, 1 / std::numbers::sqrt2, 1e-4);
  EXPECT_NEAR(p.current.rectifiedAverage, 2 / std::numbers::pi, 1e-4);
  EXPECT_NEAR(p.current.maximum, 1, 1e-3);
  EXPECT_NEAR(n.current.minimum, -1, 1e-3);
  EXPECT_NEAR(p.voltage.rms, std::numbers::sqrt2, 1e-3);
  EXPECT_NEAR(p.voltage.minimum, -2, 1e-3);
  EXPECT_EQ(n.voltage.maximum, 0);
}

TEST(PowerReports, RemarkOnDiodesNearTheirRatings) {
  const SimResult result = Simulate("V1 k 0 85\n D1 0 k d\n .model d d(vpk=100)\n .tran 0 1m 0 10u steady\n");
  ASSERT_TRUE(result.ok) << result.errorText;
  EXPECT_THAT(result.power.remarks, Contains(Field(&DeviceRemark::text, "Reverse Voltage is 85% of 100V")));
  EXPECT_THAT(result.log, HasSubstr("Reverse Voltage is 85% of 100V"));
}

// Voltage mode at 200 kHz: the clock sets a flip-flop, the ramp crossing the error amplifier's output resets it, and
// the error amplifier integrates the difference of the feedback from 1 V.
constexpr char kBuck[] =
    "Vin in 0 12\n Vclk clk 0 PULSE(0 1 0 10n 10n 0.5u 5u)\n Aclk clk 0 0 0 0 0 clkq 0 buf\n"
    "Vramp ramp 0 PULSE(0 1 0 4.98u 10n 1n 5u)\n Vref ref 0 1\n"
    "Aea fb ref 0 0 0 0 ea 0 ota g=100u linear eaclk=aclk ierr=30n\n Cea ea 0 100n\n"
    "Bcmp cmp 0 V=V(ramp)-V(ea)+0.5\n Aff clk cmp 0 0 0 0 q 0 srflop areset\n"
    "S1 in sw q 0 swmod\n .model swmod sw(vt=0.5 ron=10m roff=1meg)\n"
    "D1 0 sw dmod\n .model dmod d(ron=10m roff=1meg vfwd=0.3)\n"
    "L1 sw out 22u\n C1 out 0 47u\n Cd out d 220u\n Rd d 0 0.7\n Rload out 0 5\n Rf1 out fb 4k\n Rf2 fb 0 1k\n"
    ".tran 0 20m 0 0.1u steady\n";

TEST(SteadyStates, EndABuckConverterAtItsRegulatedVoltage) {
  const SimResult result = Simulate(kBuck);
  ASSERT_TRUE(result.ok) << result.errorText;
  const size_t reached = result.log.find("Steady state reached at ");
  ASSERT_NE(reached, std::string::npos);
  const double steady = std::stod(result.log.substr(reached + 24));
  EXPECT_LT(steady, 10e-3);  // long before the stop time
  const Waveform out = result.Trace("V(out)");
  // What is kept is the stretch that proved the steady state, with its start as the offset, and the report covers it.
  EXPECT_NEAR(out.x.back(), steady, 1e-5 * steady);  // as the log rounds it
  EXPECT_NEAR(out.x.front(), result.Raw().Header().offset, 1e-15);
  EXPECT_GT(out.x.front(), 0);
  EXPECT_NEAR(result.power.timeBase, out.x.back() - out.x.front(), 1e-12);
  EXPECT_NEAR(out.Integral(out.x.front(), out.x.back()) / (out.x.back() - out.x.front()), 5, 0.1);
  // What the supply delivers is dissipated.
  double balance = 0;
  for (const PowerTableEntry& entry : result.power.entries) balance += entry.averagePower;
  const double delivered = -Entry(result, "vin").averagePower;
  EXPECT_NEAR(delivered, 5, 0.5);
  EXPECT_LT(std::abs(balance), 0.01 * delivered);
}

std::vector<double> SteadyStateTimes(const std::string& log) {
  std::vector<double> times;
  constexpr std::string_view kReached = "Steady state reached at ";
  for (size_t at = log.find(kReached); at != std::string::npos; at = log.find(kReached, at + 1)) {
    times.push_back(std::stod(log.substr(at + kReached.size())));
  }
  return times;
}

TEST(SteadyStates, StepTheLoadFromOneToTheNext) {
  std::string cards = kBuck;
  cards.replace(cards.find(" Rload out 0 5"), 14, " Iload out 0 step(0.5 1 0.5)");
  cards.replace(cards.find("steady"), 6, "steady step");
  const SimResult result = Simulate(cards);
  ASSERT_TRUE(result.ok) << result.errorText;
  // Once at each level.
  const std::vector<double> steady = SteadyStateTimes(result.log);
  ASSERT_EQ(steady.size(), 3u);
  // The start-up is dropped, and the whole response to the load steps is kept.
  const Waveform out = result.Trace("V(out)");
  const Waveform load = result.Trace("I(Iload)");
  EXPECT_NEAR(out.x.front(), steady[0], 1e-5 * steady[0]);
  ASSERT_EQ(load.Rises(0.75).size(), 1u);
  ASSERT_EQ(load.Falls(0.75).size(), 1u);
  const double up = load.Rises(0.75)[0], down = load.Falls(0.75)[0], end = out.x.back();
  EXPECT_LT(steady[0], up);
  EXPECT_LT(out.Min(up, steady[1]), 4.95);
  EXPECT_GT(out.Max(down, steady[2]), 5.05);
  EXPECT_NEAR(out.At(end), 5, 0.05);
  EXPECT_NEAR(load.At(end), 0.5, 1e-6);
  // A level lasts three times as long as the supply took to settle at it, and the last one as long as the one before.
  EXPECT_GE(down - up, 3 * (steady[1] - up) - 1e-9);
  EXPECT_GE(end - down, 3 * (steady[2] - down) - 1e-9);
  EXPECT_GE(end - down, down - up - 1e-9);
}

TEST(SteadyStates, StepTheLoadOnlyWithAStepList) {
  std::string cards = kBuck;
  cards.replace(cards.find("steady"), 6, "step");
  const SimResult result = Simulate(cards);
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.errorText,
              HasSubstr("Step load response simulation requested without defining a stepped load in circuit."));
}

TEST(FrequencyResponses, OfSamplesWithAGainOfTwo) {
  constexpr int kSamples = 1024;
  std::vector<std::complex<double>> input, output;
  for (int k = 0; k < kSamples; ++k) {
    const double value = std::sin(0.37 * k) + 0.5 * std::cos(1.3 * k) + 0.01 * (k % 7);
    input.push_back(value);
    output.push_back(2 * value);
  }
  const std::vector<std::complex<double>> response = normal::FrequencyResponseOfSamples(input, output, 0, 4);
  ASSERT_EQ(response.size(), 128u);
  for (const std::complex<double>& gain : response) EXPECT_NEAR(std::abs(gain - 2.0), 0, 1e-9);
}

// A low-pass loop measured in the time domain agrees with its small-signal analysis.
TEST(FrequencyResponses, MatchTheAcAnalysis) {
  constexpr char kFilter[] = "V1 in 0 1 ac 1\n R1 in out 1k\n C1 out 0 159n\n";
  const SimResult fra = Simulate(std::string(kFilter) +
                                 ".tran 1m\n .options frain=in fraout=out fraspan=10k frasamples=1024 oversample=4\n");
  ASSERT_TRUE(fra.ok) << fra.errorText;
  const std::string text = fra.folder->Read("test.fra");
  EXPECT_THAT(text, HasSubstr("Plotname: FRA Analysis\nFlags: complex\nNo. Variables: 2\n"));
  EXPECT_THAT(fra.folder->Read("fraTime.xg"), testing::StartsWith("\"in\n0 "));
  EXPECT_THAT(fra.folder->Read("xfer.xg"), testing::AllOf(testing::StartsWith("\n\"mag\n0 1"), HasSubstr("\"phase\n")));
  // At the frequencies of the response: multiples of 1/(1024 · 12.5 µs).
  const SimResult ac = Simulate(std::string(kFilter) + ".ac lin 127 78.125 9921.875\n");
  std::istringstream lines(text.substr(text.find("Values:\n") + 8));
  int point = 0;
  for (std::string head, gain; std::getline(lines, head) && std::getline(lines, gain); ++point) {
    if (point == 0) continue;
    const double frequency = std::stod(head.substr(head.rfind('\t') + 1));
    EXPECT_NEAR(frequency, 78.125 * point, 1e-6);
    const std::complex<double> measured(std::stod(gain), std::stod(gain.substr(gain.find(',') + 1)));
    EXPECT_NEAR(20 * std::log10(std::abs(measured)), 20 * std::log10(std::abs(ac.Ac("V(out)", point - 1))), 0.5)
        << frequency;
  }
  EXPECT_EQ(point, 128);
}

// The lowest tones, where the response bends most, keep their magnitude and phase, whether the input has a DC level or
// none for its DC bin to measure.
TEST(FrequencyResponses, FollowTheFilterDownToTheLowestTone) {
  for (const char* level : {"0", "1"}) {
    const SimResult fra = Simulate(Format("V1 in 0 %s\n R1 in out 1k\n C1 out 0 159.155n\n .tran 10m\n"
                                          ".options frain=in fraout=out fraspan=40k\n", level));
    ASSERT_TRUE(fra.ok) << fra.errorText;
    const std::string text = fra.folder->Read("test.fra");
    std::istringstream lines(text.substr(text.find("Values:\n") + 8));
    std::string head, gain;
    for (int point = 0; point <= 5 && std::getline(lines, head) && std::getline(lines, gain); ++point) {
      const double frequency = std::stod(head.substr(head.rfind('\t') + 1));
      EXPECT_NEAR(frequency, 312.5 * point, 1e-9);
      const std::complex<double> measured(std::stod(gain), std::stod(gain.substr(gain.find(',') + 1)));
      const std::complex<double> truth = 1.0 / std::complex(1.0, frequency / 1000);
      // Without a DC level the DC bin is the fit of the tones above it and of their mirror images.
      EXPECT_NEAR(20 * std::log10(std::abs(measured / truth)), 0, point == 0 ? 0.5 : 0.2) << level << " " << frequency;
      EXPECT_NEAR(std::arg(measured / truth) * 180 / std::numbers::pi, 0, 1) << level << " " << frequency;
    }
  }
}

// Once the supply is steady, a stimulus in series with its reference measures how the feedback follows it.
TEST(FrequencyResponses, OfASwitchingSupplyStartAtItsSteadyState) {
  const SimResult result =
      Simulate(std::string(kBuck) + ".options frain=ref fraout=fb fraspan=2k frasamples=128 oversample=4\n");
  ASSERT_TRUE(result.ok) << result.errorText;
  EXPECT_THAT(result.log, HasSubstr("Steady state reached at"));
  const std::string text = result.folder->Read("test.fra");
  EXPECT_THAT(text, HasSubstr("No. Points:           16\n"));
  std::istringstream lines(text.substr(text.find("Values:\n") + 8));
  std::vector<double> gains;
  for (std::string head, gain; std::getline(lines, head) && std::getline(lines, gain);) {
    gains.push_back(std::abs(std::complex(std::stod(gain), std::stod(gain.substr(gain.find(',') + 1)))));
  }
  ASSERT_EQ(gains.size(), 16u);
  EXPECT_NEAR(gains[0], 1, 1e-3);  // the loop holds the feedback at the reference
  EXPECT_TRUE(std::ranges::is_sorted(std::span(gains).first(8), std::greater{}));
  for (const double gain : std::span(gains).last(8)) EXPECT_LT(gain, 0.3);  // above the loop's bandwidth
}

TEST(FrequencyResponses, NeedASource) {
  const SimResult result = Simulate("I1 0 in 1\n R1 in 0 1\n .tran 1m\n .options frain=in fraout=in\n");
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.errorText, HasSubstr("No Frequency Response Analysis source found at node \"in\""));
}

}  // namespace
}  // namespace orvane
