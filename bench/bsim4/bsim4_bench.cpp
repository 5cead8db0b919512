// The time of a transient of a 16-by-16 array multiplier in static CMOS on the 45 nm card set (8676 BSIM4
// transistors), for a few input patterns, on one and on several threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "engine/run_simulation.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"

namespace orvane {
namespace {

constexpr int kBits = 16;
// Multiplier asks .tran for one such period per pattern, so four patterns take 4 ns of simulated
// time.
constexpr double kPatternTime = 1e-9;  // s

// Collects the netlist as text. The gates name their inner nodes after their outputs, so output
// names must be unique, or two gates would be joined inside.
struct Writer {
  std::string cards;
  int transistors = 0;

  // N and P draw from one counter, so names run Mn0, Mp1 and so on, and its final value is the
  // number of transistors.
  void N(const std::string& d, const std::string& g, const std::string& s) {
    AppendFormat(cards, "Mn%d %s %s %s 0 nch45 l=45n w=200n\n", transistors++, d, g, s);
  }
  void P(const std::string& d, const std::string& g, const std::string& s) {
    AppendFormat(cards, "Mp%d %s %s %s vdd pch45 l=45n w=400n\n", transistors++, d, g, s);
  }
  void Inverter(const std::string& out, const std::string& in) {
    N(out, in, "0");
    P(out, in, "vdd");
  }
  // A NAND and an inverter: the n transistors are in series through x, the p ones in parallel.
  // With a=1 and b=0 the lower n is off and the p of b holds y at vdd, so out is 0.
  void And(const std::string& out, const std::string& a, const std::string& b) {
    const std::string x = out + "x", y = out + "n";
    N(y, a, x);
    N(x, b, "0");
    P(y, a, "vdd");
    P(y, b, "vdd");
    Inverter(out, y);
  }
  // The mirror adder: 28 transistors.
  void FullAdder(const std::string& sum, const std::string& carry, const std::string& a, const std::string& b,
                 const std::string& c) {
    const std::string cn = carry + "n", sn = sum + "n", k = sum + "k";
    // One wiring serves both halves, since the carry and the sum of three bits both invert when
    // all three inputs do. With a=b=1 and c=0 the n half pulls cn to 0; the p transistors of cn
    // and c then pull sn to vdd, giving carry 1 and sum 0.
    for (const bool n : {true, false}) {
      const std::string rail = n ? "0" : "vdd";
      const auto t = [&](const std::string& d, const std::string& g, const std::string& s) {
        n ? N(d, g, s) : P(d, g, s);
      };
      // Keeps the inner nodes of the pull-down and pull-up halves apart; they may meet at cn and
      // sn only.
      const std::string side = n ? "_n" : "_p";
      // Carry: a·b, or c·(a + b).
      t(cn, a, k + side + "1");
      t(k + side + "1", b, rail);
      t(cn, c, k + side + "2");
      t(k + side + "2", a, rail);
      t(k + side + "2", b, rail);
      // Sum: carry'·(a + b + c), or a·b·c.
      t(sn, cn, k + side + "3");
      t(k + side + "3", a, rail);
      t(k + side + "3", b, rail);
      t(k + side + "3", c, rail);
      t(sn, a, k + side + "4");
      t(k + side + "4", b, k + side + "5");
      t(k + side + "5", c, rail);
    }
    Inverter(carry, cn);
    Inverter(sum, sn);
  }
};

// Operand bits for each pattern, held for kPatternTime with 20 ps edges.
std::string Source(const std::string& node, const std::vector<unsigned>& patterns, int bit) {
  std::string pwl = Format("V%s %s 0 PWL(0 %d", node, node, (patterns[0] >> bit) & 1);
  for (size_t p = 1; p < patterns.size(); ++p) {
    const double t = p * kPatternTime;
    // The old bit is repeated at t so that the voltage stays flat until then. A rise at the second
    // pattern gives "1e-09 0 1.02e-09 1"; without the first pair it would ramp over the whole
    // nanosecond.
    AppendFormat(pwl, " %g %d %g %d", t, (patterns[p - 1] >> bit) & 1, t + 20e-12, (patterns[p] >> bit) & 1);
  }
  return pwl + ")\n";
}

std::string Multiplier(int patternCount, int* transistors) {
  const std::vector<unsigned> as = {0x0000, 0xffff, 0xa5c3, 0x1234}, bs = {0x0000, 0xffff, 0x3c5a, 0xfedc};
  // patternCount must be from 1 to 4: more would run past the lists, and Source reads patterns[0].
  const std::vector<unsigned> a(as.begin(), as.begin() + patternCount), b(bs.begin(), bs.begin() + patternCount);
  Writer w;
  w.cards = Format(".lib \"%s/sub/cmos45.lib\"\nVdd vdd 0 1\n", LibraryFolder());
  for (int bit = 0; bit < kBits; ++bit) {
    w.cards += Source(Format("a%d", bit), a, bit) + Source(Format("b%d", bit), b, bit);
  }
  const auto pp = [](int i, int j) { return Format("pp%d_%d", i, j); };
  for (int i = 0; i < kBits; ++i) {
    for (int j = 0; j < kBits; ++j) w.And(pp(i, j), Format("a%d", j), Format("b%d", i));
  }
  // Row i adds the partial products of b_i to the sums of the row before, carries kept apart.
  std::vector<std::string> sums(kBits), carries(kBits, "0");
  for (int j = 0; j < kBits; ++j) sums[j] = pp(0, j);
  std::string saves = "p0";
  w.cards += "Rp0 " + sums[0] + " p0 1\n";
  for (int i = 1; i < kBits; ++i) {
    std::vector<std::string> nextSums(kBits), nextCarries(kBits);
    for (int j = 0; j < kBits; ++j) {
      nextSums[j] = Format("s%d_%d", i, j);
      nextCarries[j] = Format("c%d_%d", i, j);
      // Adder j of row i has weight i+j. The sum of that weight in the row before is sums[j + 1],
      // and carries[j] has already moved up by one. For i=2 and j=3 they are s1_4 and c1_3, both
      // of weight 5.
      w.FullAdder(nextSums[j], nextCarries[j], pp(i, j), j + 1 < kBits ? sums[j + 1] : "0", carries[j]);
    }
    sums = nextSums;
    carries = nextCarries;
    // No later row adds to weight i, so sums[0] is final; 1 Ω ties it to the output name.
    AppendFormat(w.cards, "Rp%d %s p%d 1\n", i, sums[0], i);
  }
  // The upper half: a ripple-carry adder of the last row's sums and carries.
  std::string carry = "0";
  for (int j = 0; j < kBits; ++j) {
    const std::string sum = Format("p%d", kBits + j), next = Format("r%d", j);
    w.FullAdder(sum, next, j + 1 < kBits ? sums[j + 1] : "0", carries[j], carry);
    // The last carry feeds nothing, as a product of two 16-bit numbers fits in 32 bits: 0xffff
    // squared is 0xfffe0001.
    carry = next;
  }
  // The 5 ps limit on the step puts at least four steps in each 20 ps edge.
  AppendFormat(w.cards, ".tran 0 %g 0 5p\n.save", patternCount * kPatternTime);
  for (int bit = 0; bit < 2 * kBits; ++bit) AppendFormat(w.cards, " V(p%d)", bit);
  w.cards += "\n";
  *transistors = w.transistors;
  return w.cards;
}

void SimulateMultiplier(benchmark::State& state) {
  const TempFolder folder;
  const std::string path = folder.PathOf("multiplier.cir");
  int transistors = 0;
  // A netlist's first line is its title, so the cards must start on the second.
  if (!SaveFile(path, "multiplier\n" + Multiplier(static_cast<int>(state.range(0)), &transistors))) std::abort();
  RunRequest request = {.netlistPath = path, .rawPath = folder.PathOf("multiplier.raw")};
  request.settings.maxThreads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    EngineGuiFlags noWindow;
    const RunResult result = RunSimulation(request, noWindow);
    if (!result.ok) {
      std::fprintf(stderr, "%s\n", result.errorText.c_str());
      std::abort();
    }
  }
  state.counters["transistors"] = transistors;
}
// One iteration is one whole simulation.
BENCHMARK(SimulateMultiplier)
    ->ArgNames({"patterns", "threads"})
    ->Args({2, 1})
    ->Args({2, 2})
    ->Args({2, 4})
    ->Args({2, 8})
    ->Args({4, 8})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace orvane
