// Circuits of the kinds that stop simulators. Each must finish at the default options, with the right answer.
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

using testing::HasSubstr;

const std::string kCmos =
    ".model n nmos level=1 vto=.7 kp=200u lambda=.02 cgso=.2n cgdo=.2n cbd=5f cbs=5f\n"
    ".model p pmos level=1 vto=-.7 kp=80u lambda=.02 cgso=.2n cgdo=.2n cbd=5f cbs=5f\n";
const std::string kBipolar =
    ".model qn npn is=1e-15 bf=150 vaf=80 cje=1p cjc=.5p tf=.3n rb=50\n"
    ".model qp pnp is=1e-15 bf=60 vaf=50 cje=1p cjc=.5p tf=1n rb=50\n";
// In straight lines: it peaks at 1 V and 5 A, and has its valley at 2 V and 1 A.
const std::string kTunnelDiode = "tbl=(-10 -50 1 5 2 1 10 41)";

std::string InverterChain(int stages) {
  std::string cards = kCmos + "Vdd vdd 0 3.3\n";
  for (int i = 1; i <= stages; ++i) {
    cards += Format("Mn%d n%d n%d 0 0 n w=2u l=1u\n Mp%d n%d n%d vdd vdd p w=5u l=1u\n", i, i, i - 1, i, i, i - 1);
  }
  return cards;
}

const std::string kOpAmp = kBipolar +
                           ".subckt opamp inp inn out vcc vee\n Rref vcc r 140k\n Qr r r vee qn\n Qt t r vee qn\n"
                           "Q1 c1 inn t qn\n Q2 c2 inp t qn\n Q3 c1 c1 vcc qp\n Q4 c2 c1 vcc qp\n Q5 o2 c2 vcc qp\n"
                           "Qs o2 r vee qn 2\n Cc c2 o2 10p\n Q6 vcc o2 out qn\n Qo out r vee qn 10\n .ends\n"
                           "Vcc vcc 0 15\n Vee vee 0 -15\n RL out 0 10k\n";

// The time from one rise to the next, at the end of the run.
double LastPeriod(const Waveform& wave, double level) {
  const std::vector<double> rises = wave.Rises(level);
  if (rises.size() < 2) return 0;
  return rises.back() - rises[rises.size() - 2];
}

TEST(HardCircuits, EachOperatingPointAidSolvesOne) {
  // No Newton iteration gets through two hundred inverters at once.
  const SimResult chain = Simulate(InverterChain(200) + "Vin n0 0 0\n .op");
  EXPECT_THAT(chain.log, HasSubstr("Gmin stepping succeeded"));
  EXPECT_NEAR(chain.Op("V(n199)"), 3.3, 1e-6);
  EXPECT_NEAR(chain.Op("V(n200)"), 0, 1e-6);

  // A tunnel diode that a current source drives past its peak, with a path back to the supply.
  const SimResult returned =
      Simulate("V1 n0 0 30\n R3 n1 n0 10\n I2 n1 n2 6\n Id n2 n1 " + kTunnelDiode + "\n Rg n2 0 100\n .op");
  EXPECT_THAT(returned.log, HasSubstr("Source stepping succeeded"));
  const double across = returned.Op("V(n2)") - returned.Op("V(n1)");
  EXPECT_GT(across, 2);
  EXPECT_NEAR(6 - returned.Op("V(n2)") / 100, 1 + 5 * (across - 2), 1e-6);

  // The same without that path: only the last branch carries 6 A.
  const SimResult pushed = Simulate("I1 0 a 6\n Id a 0 " + kTunnelDiode + "\n .op");
  EXPECT_THAT(pushed.log, HasSubstr("Pseudo-transient succeeded"));
  EXPECT_NEAR(pushed.Op("V(a)"), 3, 1e-6);
}

TEST(HardCircuits, LogicSwitchesAndRemembers) {
  // Two hundred inverters pass an edge on, each in a fraction of a nanosecond.
  const SimResult chain =
      Simulate(InverterChain(200) + "Vin n0 0 PULSE(0 3.3 1n 100p 100p 20n 40n 1)\n .save V(n200)\n .tran 0 60n");
  const Waveform out = chain.Trace("V(n200)");
  EXPECT_NEAR(out.At(1e-9), 0, 1e-3);
  ASSERT_EQ(out.Rises(1.65).size(), 1u);
  ASSERT_EQ(out.Falls(1.65).size(), 1u);
  const double delay = out.Rises(1.65)[0] - 1.05e-9;
  EXPECT_GT(delay, 1e-9);
  EXPECT_NEAR(out.Falls(1.65)[0] - 21.15e-9, delay, 1e-9);
  EXPECT_NEAR(out.At(60e-9), 0, 1e-3);

  // A latch of two NOR gates is set, keeps its state, and is reset.
  const SimResult latch = Simulate(
      kCmos +
      "Vdd vdd 0 3.3\n Vs s 0 PULSE(0 3.3 10n 1n 1n 5n 1)\n Vr r 0 PULSE(0 3.3 40n 1n 1n 5n 1)\n"
      "Mn1 q r 0 0 n w=2u l=1u\n Mn2 q qb 0 0 n w=2u l=1u\n Mp1 x1 r vdd vdd p w=5u l=1u\n Mp2 q qb x1 vdd p w=5u "
      "l=1u\n"
      "Mn3 qb s 0 0 n w=2u l=1u\n Mn4 qb q 0 0 n w=2u l=1u\n Mp3 x2 s vdd vdd p w=5u l=1u\n Mp4 qb q x2 vdd p w=5u "
      "l=1u\n .tran 0 80n");
  const Waveform q = latch.Trace("V(q)");
  EXPECT_GT(q.Min(30e-9, 40e-9), 3.2);
  EXPECT_LT(q.Max(60e-9, 80e-9), 0.1);

  // A master-slave flip-flop that feeds its inverted output back halves the clock.
  const SimResult divider = Simulate(
      kCmos +
      "Vdd vdd 0 3.3\n Vclk clk 0 PULSE(0 3.3 5n 200p 200p 10n 20n)\n Mi1 clkb clk 0 0 n w=2u l=1u\n"
      "Mi2 clkb clk vdd vdd p w=5u l=1u\n"
      ".subckt inv a y vdd\n Mn y a 0 0 n w=2u l=1u\n Mp y a vdd vdd p w=5u l=1u\n .ends\n"
      ".subckt tg a b c cb vdd\n Mn a c b 0 n w=2u l=1u\n Mp a cb b vdd p w=5u l=1u\n .ends\n"
      "X1 d m1 clkb clk vdd tg\n X2 m1 m2 vdd inv\n X3 m2 m3 vdd inv\n X4 m3 m1 clk clkb vdd tg\n"
      "X5 m2 s1 clk clkb vdd tg\n X6 s1 q vdd inv\n X7 q s3 vdd inv\n X8 s3 s1 clkb clk vdd tg\n X9 q d vdd inv\n"
      ".ic V(m1)=0 V(s1)=3.3\n .tran 0 200n");
  const std::vector<double> toggles = divider.Trace("V(q)").Rises(1.65);
  ASSERT_EQ(toggles.size(), 5u);
  for (size_t i = 1; i < toggles.size(); ++i) EXPECT_NEAR(toggles[i] - toggles[i - 1], 40e-9, 0.1e-9);

  // A pnpn latch is fired by a short pulse, holds without it, and lets go only when its supply falls.
  const SimResult thyristor =
      Simulate(kBipolar +
               "Va va 0 PWL(0 0 1u 12 60u 12 61u 0 70u 0)\n Rl va a 100\n Qp k1 g a qp\n"
               "Qn g k1 0 qn\n Rgk k1 0 1k\n Rga g a 10k\n Vt t 0 PULSE(0 5 10u 100n 100n 1u 1)\n"
               "Rt t k1 1k\n .tran 0 70u");
  const Waveform anode = thyristor.Trace("V(a)");
  EXPECT_NEAR(anode.At(9e-6), 12, 1e-3);
  EXPECT_LT(anode.Max(20e-6, 59e-6), 3.5);
  EXPECT_NEAR(anode.At(69e-6), 0, 1e-6);
}

TEST(HardCircuits, PositiveFeedbackSnapsAndOscillates) {
  // An emitter-coupled Schmitt trigger switches at two thresholds, the higher one on the way up.
  const SimResult schmitt = Simulate(kBipolar +
                                     "Vcc vcc 0 5\n Vin in 0 PWL(0 0 1m 5 2m 0)\n Q1 c1 in e qn\n Q2 out b2 e qn\n"
                                     "Rc1 vcc c1 1k\n Rc2 vcc out 1k\n R1 c1 b2 3k\n R2 b2 0 10k\n Re e 0 470\n"
                                     ".tran 0 2m");
  const Waveform in = schmitt.Trace("V(in)");
  const Waveform out = schmitt.Trace("V(out)");
  ASSERT_EQ(out.Rises(3.5).size(), 1u);
  ASSERT_EQ(out.Falls(3.5).size(), 1u);
  const double up = in.At(out.Rises(3.5)[0]);
  const double down = in.At(out.Falls(3.5)[0]);
  EXPECT_GT(up - down, 0.2);
  EXPECT_GT(down, 0.5);
  EXPECT_LT(up, 4);

  // An astable multivibrator leaves its balanced operating point and keeps to its period, about 0.7 RC for each half.
  const SimResult astable = Simulate(kBipolar +
                                     "Vcc vcc 0 5\n Rc1 vcc c1 1k\n Rc2 vcc c2 1k\n Rb1 vcc b1 47k\n Rb2 vcc b2 48k\n"
                                     "C1 c1 b2 10n\n C2 c2 b1 10n\n Q1 c1 b1 0 qn\n Q2 c2 b2 0 qn\n .tran 0 5m");
  EXPECT_NEAR(LastPeriod(astable.Trace("V(c1)"), 2.5), 0.69 * 95e3 * 10e-9, 0.07e-3);

  // A ring of five inverters starts from rest as its supply comes up.
  std::string ring = kCmos + "Vdd vdd 0 PWL(0 0 1n 3.3)\n";
  for (int i = 0; i < 5; ++i) {
    ring += Format("Mn%d r%d r%d 0 0 n w=2u l=1u\n Mp%d r%d r%d vdd vdd p w=5u l=1u\n", i, i, (i + 4) % 5, i, i,
                   (i + 4) % 5);
  }
  const Waveform node = Simulate(ring + ".tran 0 50n").Trace("V(r0)");
  EXPECT_GT(node.Rises(1.65).size(), 50u);
  EXPECT_GT(node.Max(40e-9, 50e-9), 3.2);
  EXPECT_LT(node.Min(40e-9, 50e-9), 0.1);

  // A Colpitts oscillator grows out of its bias to a full swing, at the frequency of its tank.
  const SimResult colpitts = Simulate(kBipolar +
                                      "Vcc vcc 0 PWL(0 0 1u 9)\n L1 vcc c 10u Rser=1\n C1 c e 1n\n C2 e 0 4n\n"
                                      "Q1 c b e qn\n Rb1 vcc b 22k\n Rb2 b 0 10k\n Cb b 0 10n\n Re e 0 1k\n"
                                      ".tran 0 300u");
  const Waveform collector = colpitts.Trace("V(c)");
  EXPECT_GT(collector.Max(250e-6, 300e-6) - collector.Min(250e-6, 300e-6), 10);
  const double tank = 2 * std::numbers::pi * std::sqrt(10e-6 * 1e-9 * 4e-9 / 5e-9);
  EXPECT_NEAR(LastPeriod(collector, 9), tank, 0.02 * tank);
}

TEST(HardCircuits, AnalogBlocksFindTheirBias) {
  // A bandgap reference has a second operating point with no current; its start-up keeps it out of it.
  const std::string bandgap = kBipolar +
                              "Q3 p p vcc qp\n Q4 b p vcc qp\n Q1 b b 0 qn\n Q2 p b e2 qn 8\n R1 e2 0 500\n"
                              "Q5 ref p vcc qp\n R2 ref x 5.5k\n Q6 x x 0 qn\n Rst vcc st 100meg\n Dst st b dmod\n"
                              ".model dmod d is=1e-14\n";
  EXPECT_NEAR(Simulate(bandgap + "Vcc vcc 0 5\n .op").Op("V(ref)"), 1.27, 0.03);
  EXPECT_NEAR(Simulate(bandgap + "Vcc vcc 0 PWL(0 0 10u 5)\n .tran 0 100u").At("V(ref)", 100e-6), 1.27, 0.03);

  // An op-amp of fourteen transistors: its open-loop gain is in the thousands, and with feedback it amplifies by ten.
  const SimResult open = Simulate(kOpAmp + "Vp inp 0 0\n X1 inp 0 out vcc vee opamp\n .dc Vp -2m 2m 0.1m");
  const Waveform transfer = open.Trace("V(out)");
  EXPECT_GT(transfer.At(2e-3), 10);
  EXPECT_LT(transfer.At(-2e-3), -10);
  const std::vector<double> zero = transfer.Rises(0);
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_GT((transfer.At(zero[0] + 0.2e-3) - transfer.At(zero[0] - 0.2e-3)) / 0.4e-3, 2000);

  const SimResult closed =
      Simulate(kOpAmp + "Vin in 0 SINE(0 0.5 1k)\n R1 in m 1k\n R2 m out 10k\n X1 0 m out vcc vee opamp\n .tran 0 3m");
  const Waveform input = closed.Trace("V(in)");
  const Waveform output = closed.Trace("V(out)");
  for (double time = 1e-3; time <= 3e-3; time += 0.1e-3) EXPECT_NEAR(output.At(time), -10 * input.At(time), 0.02);
}

TEST(HardCircuits, RectifiersAndConverters) {
  // A bridge on a floating transformer winding, into a floating load.
  const SimResult bridge = Simulate(
      "V1 p 0 SINE(0 170 60)\n Rp p a 1\n Lp a 0 100m\n Ls s1 s2 4m\n K1 Lp Ls 0.999\n D1 s1 o dr\n D2 s2 o dr\n"
      "D3 g s1 dr\n D4 g s2 dr\n C1 o g 470u\n RL o g 100\n .model dr d is=1n rs=10m cjo=50p\n .tran 0 200m");
  const double ripple = bridge.Trace("I(RL)").Max(150e-3, 200e-3) - bridge.Trace("I(RL)").Min(150e-3, 200e-3);
  EXPECT_NEAR(bridge.Trace("I(RL)").Max(150e-3, 200e-3) * 100, 170 * 0.2 - 1.2, 1);
  EXPECT_NEAR(ripple * 100, 0.3 / (120 * 470e-6), 1.5);

  // Four stages of a voltage multiplier charge towards eight times the peak.
  std::string multiplier = "V1 in 0 SINE(0 100 1k)\n RL b4 0 100meg\n .model dm d is=1n rs=1 cjo=10p\n";
  const auto node = [](char side, int stage) {
    return stage == 0 ? std::string(side == 'a' ? "in" : "0") : Format("%c%d", side, stage);
  };
  for (int stage = 1; stage <= 4; ++stage) {
    multiplier +=
        Format("C%da %s a%d 1u\n D%da %s a%d dm\n C%db %s b%d 1u\n D%db a%d b%d dm\n", stage, node('a', stage - 1),
               stage, stage, node('b', stage - 1), stage, stage, node('b', stage - 1), stage, stage, stage, stage);
  }
  const Waveform top = Simulate(multiplier + ".tran 0 100m").Trace("V(b4)");
  EXPECT_GT(top.At(100e-3), 760);
  EXPECT_LT(top.Max(), 800);

  // A chopper of ideal switches into inductors: one current freewheels through a diode, the other rings in 1 nF.
  const SimResult chopper = Simulate(
      "V1 in 0 12\n S1 in x c 0 sw\n Vc c 0 PULSE(0 5 0 10n 10n 4u 10u)\n D1 0 x dsw\n L1 x out 100u\n C1 out 0 10u\n"
      "RL out 0 5\n S2 out y c 0 sw\n L2 y 0 1m\n Cs y 0 1n\n .model sw sw ron=10m roff=10meg vt=2.5 vh=0.1\n"
      ".model dsw d is=1n rs=1m cjo=20p\n .tran 0 2m");
  EXPECT_NEAR(chopper.Trace("V(out)").Integral(1.5e-3, 2e-3) / 0.5e-3, 12 * 0.4 - 0.3, 0.3);
  EXPECT_GT(chopper.Trace("V(y)").Max(1.5e-3, 2e-3), 100);

  // A flyback converter in discontinuous mode: each cycle stores L·I²/2 and hands it to the load.
  const SimResult flyback = Simulate(
      "V1 in 0 24\n Lp in d 100u Rser=50m\n Ls 0 a 25u Rser=20m\n K1 Lp Ls 0.99\n S1 d 0 g 0 sw\n Rds d ds 10\n"
      "Cds ds 0 470p\n Vg g 0 PULSE(0 10 0 20n 20n 3u 10u)\n D1 a out dfly\n Rsn a sn 47\n Csn sn out 220p\n"
      "C1 out 0 10u\n RL out 0 50\n Dc d cl dfly\n Rc cl in 10k\n Cc cl in 10n\n"
      ".model sw sw ron=50m roff=1meg vt=5 vh=.5\n .model dfly d is=1n rs=20m cjo=50p\n .tran 0 3m");
  EXPECT_NEAR(flyback.Trace("I(Lp)").Max(2.5e-3, 3e-3), 24 * 3e-6 / 100e-6, 0.05);
  const double stored = 0.5 * 100e-6 * std::pow(24 * 3e-6 / 100e-6, 2) / 10e-6;
  EXPECT_NEAR(flyback.At("V(out)", 3e-3), std::sqrt(stored * 50), 1);

  // A boost converter in discontinuous mode, switched by a MOSFET.
  const SimResult boost = Simulate(
      "V1 in 0 5\n L1 in x 10u\n M1 x g 0 0 nsw\n Vg g 0 PULSE(0 10 0 10n 10n 2u 10u)\n D1 x out dbo\n C1 out 0 2.2u\n"
      "RL out 0 200\n .model nsw vdmos vto=2 kp=10 rd=20m cgdo=200p cgs=500p\n .model dbo d is=1n rs=20m cjo=100p\n"
      ".tran 0 2m");
  const double k = 2 * 10e-6 / (200 * 10e-6);
  EXPECT_NEAR(boost.At("V(out)", 2e-3), 5 * (1 + std::sqrt(1 + 4 * 0.2 * 0.2 / k)) / 2 - 0.4, 0.4);
}

// When the switch closes, the charges of the clamp jump, and an error estimate across a jump shrinks no faster than the
// step: the step must not crawl towards the instant until rounding stops Newton's method.
TEST(HardCircuits, StepsOverASwitchingInstantThatNoStepResolves) {
  const SimResult result = Simulate(
      "V1 in 0 24\n Lp in d 100u Rser=50m\n S1 d 0 g 0 sw\n Rds d ds 10\n Cds ds 0 470p\n"
      "Vg g 0 PULSE(0 10 0 20n 20n 3u 10u)\n Dc d cl dc\n Rc cl in 10k\n Cc cl in 10n\n"
      ".model sw sw ron=50m roff=1meg vt=5 vh=.5\n .model dc d is=1n rs=20m cjo=50p\n"
      ".options plotwinsize=0\n .tran 0 100u");
  const std::vector<double>& times = result.Trace("I(Lp)").x;
  double shortest = 1;
  for (size_t i = 1; i < times.size(); ++i) {
    if (std::abs(times[i] - 11e-9) < 1e-9) shortest = std::min(shortest, times[i] - times[i - 1]);
  }
  EXPECT_GT(shortest, 1e-12);
  // Closed for 3 us from rest.
  EXPECT_NEAR(result.Trace("I(Lp)").Max(0, 5e-6), 24 * 3e-6 / 100e-6, 0.02);
}

TEST(HardCircuits, PicosecondEdgesASecondIntoTheRun) {
  const SimResult result = Simulate(
      "V1 in 0 PULSE(0 1 1 1p 1p 10p 1)\n R1 in out 1\n C1 out 0 1p\n R2 in out2 1k\n C2 out2 0 1u\n .tran 0 "
      "1.0000001");
  const Waveform out = result.Trace("V(out)");
  EXPECT_NEAR(out.At(1 - 1e-12), 0, 1e-9);
  EXPECT_NEAR(out.At(1 + 11e-12), 1, 1e-3);
  EXPECT_NEAR(out.At(1 + 20e-12), 0, 1e-3);
  // The area of the pulse charges the slow one.
  EXPECT_NEAR(result.At("V(out2)", 1.0000001), 11e-12 / 1e-3, 1e-11);
}

TEST(HardCircuits, CapacitorsOpenAtOneEndKeepTheirCharge) {
  // Nothing flows through the inductor, so its far end follows the source. The step once collapsed after the corner
  // until the matrix was singular: with Gear at 10u, with every method at 1m. Beyond the open capacitor may lie more
  // that it alone joins to the rest, and a charge of its own.
  const std::string source = "V1 in 0 PULSE(0 1 0 1u)\n L1 out in 1m\n";
  const std::string beyond[] = {"C1 out nc 10u\n", "C1 nc out 1m\n", "C1 out a 1m\n C2 a b 1u\n R1 b a 1k\n C3 b c 1u\n",
                                "C1 out nc Q=10u*x+1u*x**3\n"};
  for (const char* method : {"trap", "modtrap", "gear"}) {
    for (const std::string& part : beyond) {
      SCOPED_TRACE(std::string(method) + ": " + part);
      const SimResult open = Simulate(source + part + Format(".options method=%s\n .tran 5m", method));
      ASSERT_TRUE(open.ok) << open.errorText;
      EXPECT_LT(open.Figure("points"), 5000);
      const Waveform out = open.Trace("V(out)");
      for (double time : {0.5e-6, 1e-6, 1.2e-6, 1e-3, 5e-3}) {
        EXPECT_NEAR(out.At(time), open.At("V(in)", time), 1e-9) << time;
      }
      EXPECT_NEAR(open.Trace("I(L1)").Max(), 0, 1e-12);
      EXPECT_NEAR(open.Trace("I(L1)").Min(), 0, 1e-12);
    }

    // A Van der Pol oscillator whose capacitor is lifted off ground jumps between the branches of its resistor.
    const SimResult lifted = Simulate(
        Format("L1 a 0 1m\n C1 a nc 1u\n B1 a 0 I=-10m*V(a)+10m*V(a)**3/3\n .ic V(a)=0.1\n .options method=%s\n .tran 5m",
               method));
    ASSERT_TRUE(lifted.ok) << method << ": " << lifted.errorText;
    EXPECT_LT(lifted.Figure("points"), 20000) << method;
    EXPECT_NEAR(lifted.Trace("V(a)").Max(4e-3, 5e-3), 2, 0.05) << method;
  }

  // A part that only the input of a controlled source joins to the rest has no charge to hold it: it stays tied down.
  const SimResult sensed = Simulate("V1 in 0 SINE(0 1 1k)\n R1 in x 1k\n C1 x 0 1u\n E1 out 0 a b 1\n R2 a b 1k\n"
                                    "RL out 0 1k\n .tran 2m");
  ASSERT_TRUE(sensed.ok) << sensed.errorText;
  EXPECT_NEAR(sensed.Trace("V(out)").Max(), 0, 1e-9);
}

TEST(HardCircuits, CapacitorsThatALeakOrASourceJoinsToGroundKeepTheirCharge) {
  // The far end of the capacitor reaches ground through a conductance that C/h swamps, or through a current source.
  // The capacitor's current is then known only to the rounding of C/h times its nodes' voltage, and an inductor in
  // series showed that noise as an error that grew as the step shrank: the step collapsed, or the matrix turned
  // singular.
  struct Case {
    const char* beyond;
    const char* method;
    double current;  // Through L1, once the edge has passed.
  };
  const Case cases[] = {{"R1 nc 0 1G", "modtrap", 1e-9}, {"R1 nc 0 1G", "trap", 1e-9},
                        {"R1 nc 0 1G", "gear", 1e-9},    {"I1 nc 0 0", "modtrap", 0},
                        {"I1 nc 0 0", "gear", 0},        {"R1 nc 0 1e15", "modtrap", 1e-15},
                        {"R1 nc 0 1e15", "gear", 1e-15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + ": " + c.beyond);
    const SimResult run =
        Simulate(Format("V1 in 0 PULSE(0 1 0 1u)\n L1 out in 1m\n C1 out nc 10u\n %s\n"
                        ".options method=%s\n .tran 5m",
                        c.beyond, c.method));
    ASSERT_TRUE(run.ok) << run.errorText;
    EXPECT_LT(run.Figure("points"), 5000);
    for (double time : {0.5e-6, 1e-6, 1.2e-6, 1e-3, 5e-3}) {
      EXPECT_NEAR(run.At("V(out)", time), run.At("V(in)", time), 1e-5) << time;
    }
    for (double time : {1e-3, 5e-3}) EXPECT_NEAR(-run.At("I(L1)", time), c.current, 1e-3 * c.current + 1e-15) << time;
    // The short steps at the edges resolve the current to some 1e-14 A.
    const Waveform current = run.Trace("I(L1)");
    EXPECT_LT(std::max(std::abs(current.Max()), std::abs(current.Min())), c.current + 1e-13);
  }
}

TEST(HardCircuits, CoupledWindingsOfSuchCapacitorsKeepTheirCharge) {
  // Each winding's flux also carries the rounding of the other's current, M times it: the step collapsed, or took a
  // hundred times the points, when that was taken for an error of the step.
  for (const char* method : {"modtrap", "gear"}) {
    for (const char* coupling : {"0.5", "0.99"}) {
      SCOPED_TRACE(std::string(method) + ", k = " + coupling);
      const SimResult run = Simulate(
          Format("V1 in 0 PULSE(0 1 0 1u)\n L1 out in 1m\n C1 out nc 10u\n R1 nc 0 1G\n"
                 "V2 in2 0 PULSE(0 1 0 2u)\n L2 out2 in2 3m\n C2 out2 nc2 1u\n R2 nc2 0 1G\n K1 L1 L2 %s\n"
                 ".options method=%s\n .tran 5m",
                 coupling, method));
      ASSERT_TRUE(run.ok) << run.errorText;
      EXPECT_LT(run.Figure("points"), 5000);
      for (double time : {1e-3, 5e-3}) {
        EXPECT_NEAR(run.At("V(out)", time), 1, 1e-5) << time;
        EXPECT_NEAR(-run.At("I(L1)", time), 1e-9, 1e-12) << time;
        EXPECT_NEAR(-run.At("I(L2)", time), 1e-9, 1e-12) << time;
      }
    }
  }
}

TEST(HardCircuits, InductorsInSeriesWithACapacitorAtRestKeepTheirStep) {
  // C1 holds the volt between its ends, so its current, and that of everything in series with it, is known only to
  // the rounding of C/h times a volt. Read at the inductor's own terminals, at 0 V, or beside the resistor between it
  // and the capacitor, that rounding was taken for an error of the step, through a coupling too: the step fell to
  // picoseconds, or the run ended with a step too small.
  const char* chains[] = {
      "R1 in a 1meg\n C1 a b 1u\n L1 b 0 1\n L2 d 0 1\n K1 L1 L2 1",     // nothing else meets the far end of L2
      "R1 in a 1meg\n C1 a b 1u\n L1 b 0 1\n L2 d 0 1\n K1 L1 L2 0.99",  // less than fully coupled
      "L0 in a 1\n C1 a b 1u\n R1 b c 1meg\n L1 c 0 1",                  // an inductor on each side
      "L0 in a 1\n R0 a b 1meg\n C1 b c 1u\n R1 c d 1meg\n L1 d 0 1",    // and resistors between
  };
  for (const char* chain : chains) {
    for (const char* method : {"modtrap", "gear"}) {
      SCOPED_TRACE(std::string(method) + ": " + chain);
      const SimResult run = Simulate(Format("V1 in 0 1\n %s\n .options method=%s\n .tran 100u", chain, method));
      ASSERT_TRUE(run.ok) << run.errorText;
      EXPECT_LT(run.Figure("points"), 2000);
      // Nothing moves but the rounding of the first, shortest steps: there L/h ties the capacitor's ends to the rest.
      EXPECT_NEAR(run.Trace("V(a)").Min(), 1, 1e-4);
      EXPECT_NEAR(run.Trace("V(a)").Max(), 1, 1e-4);
      EXPECT_LT(std::max(run.Trace("I(L1)").Max(), -run.Trace("I(L1)").Min()), 1e-12);
    }
  }
}

TEST(HardCircuits, NodesWhoseTiesAreLostInTheRoundingKeepTheirVoltage) {
  // At a short step the conductance C/h of the capacitor swamps what else ties its two ends to the rest, the
  // inductor's h/L and the leak, so that the matrix was singular as stamped: at the first step of a short run, or at a
  // steep edge.
  struct Case {
    const char* circuit;
    const char* run;
    double checkedUntil;
  };
  const Case cases[] = {
      {"V1 in 0 PULSE(0 1 0 1u)\n L1 out in 1m\n C1 out nc 10u\n R1 nc 0 1G", ".tran 30n", 25e-9},
      {"V1 in 0 PULSE(0 1 0 1u)\n L1 out in 1m Rser=0\n C1 out nc 10u\n R1 nc 0 1G", ".tran 30n", 25e-9},
      {"V1 in 0 PULSE(0 1 0 1u)\n L1 out in 1m\n C1 out nc 10u\n R1 nc 0 1e15", ".options method=gear\n .tran 30n",
       25e-9},
      {"V1 in 0 PULSE(0 1 0 1p)\n L1 out in 1m\n C1 out nc 10u\n R1 nc 0 1G", ".tran 5u", 5e-6},
      // A tank with a leak across it, whose far end nothing else meets.
      {"V1 in 0 PULSE(0 1 0 1u)\n Ls in out 1m\n L1 out nc 1m\n C1 out nc 10u\n R1 out nc 1G", ".tran 30n", 25e-9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.circuit) + "\n " + c.run);
    const SimResult run = Simulate(Format("%s\n %s", c.circuit, c.run));
    ASSERT_TRUE(run.ok) << run.errorText;
    EXPECT_LT(run.Figure("points"), 5000);
    for (double share : {0.1, 0.5, 1.0}) {
      const double time = share * c.checkedUntil;
      EXPECT_NEAR(run.At("V(out)", time), run.At("V(in)", time), 1e-5) << time;
    }
  }

  // The pivots kept from the longer steps before the edge wore down to the rounding of C4/h, and the voltages that they
  // decided ran off to 1e46 V.
  const SimResult worn = Simulate(
      "V1 in 0 PULSE(0 1 1n 1u)\n C5 in a 1u\n C1 a 0 1m\n R7 a d 1G\n C4 d b 1m\n L2 b 0 1m\n L3 c in 1\n"
      "C6 c 0 10u\n C8 in c 1n\n .options method=trap\n .tran 10u");
  ASSERT_TRUE(worn.ok) << worn.errorText;
  EXPECT_NEAR(worn.At("V(a)", 10e-6), 1e-6 / (1e-6 + 1e-3), 1e-9);
  EXPECT_NEAR(worn.Trace("V(b)").Max(), 0, 1e-8);
  EXPECT_NEAR(worn.Trace("V(b)").Min(), 0, 1e-8);

  // With a diode the time point takes iterations, which settle only if the node is held at the same voltage in each.
  const SimResult iterated = Simulate(
      "V1 in 0 PULSE(0 1 1n 1p 1u 1u 20u)\n D1 a in dd\n L3 c a 1u\n L5 e a 1u\n K1 L3 L5 0.5\n C8 c e 1m\n"
      "R9 c d 1G\n R4 d a 1k\n R7 0 a 1k\n .model dd d is=1e-14 cjo=1p tt=1n rs=1\n .tran 30n");
  ASSERT_TRUE(iterated.ok) << iterated.errorText;
  EXPECT_LT(iterated.Figure("points"), 5000);
  EXPECT_NEAR(iterated.At("V(e)", 30e-9), iterated.At("V(a)", 30e-9), 1e-12);

  // Two inductors alone tie the capacitor's ends. The loop rings at 1/sqrt(2LC), and the inductors share the voltage.
  // The integration's own error is held by reltol (1e-3 of the 0.5 V here); a node lost in the rounding would be off
  // by far more, so a fifth of that bound is asked.
  const SimResult chain = Simulate("V1 in 0 PULSE(0 1 0 1p)\n L1 out in 1m\n C1 out nc 10u\n L2 nc 0 1m\n .tran 5u");
  ASSERT_TRUE(chain.ok) << chain.errorText;
  for (double time : {1e-6, 5e-6}) {
    EXPECT_NEAR(chain.At("V(out)", time), 1 - std::cos(time / std::sqrt(2e-8)) / 2, 1e-4) << time;
  }
}

TEST(HardCircuits, EveryMatrixModeAndBothPrecisionsAgree) {
  const std::string closedLoop =
      kOpAmp + "Vin in 0 SINE(0 0.5 1k)\n R1 in m 1k\n R2 m out 10k\n X1 0 m out vcc vee opamp\n .tran 0 3m";
  const Waveform reference = Simulate(closedLoop).Trace("V(out)");
  for (const Solver solver : {Solver::kNormal, Solver::kAlternate}) {
    for (const MatrixCompilerMode mode :
         {MatrixCompilerMode::kOff, MatrixCompilerMode::kPseudoCode, MatrixCompilerMode::kObjectCode}) {
      const Waveform out =
          Simulate(closedLoop, {.settings = {.solver = solver, .matrixCompilerMode = mode}}).Trace("V(out)");
      for (double time = 0.1e-3; time <= 3e-3; time += 0.1e-3) {
        EXPECT_NEAR(out.At(time), reference.At(time), 2e-3) << static_cast<int>(solver) << static_cast<int>(mode);
      }
    }
  }
}

}  // namespace
}  // namespace orvane
