// The time of a transient of a 101-stage CMOS ring oscillator, with the transistors of a compact model (BSIM3), of
// the same process on a buried oxide (B3SOI, 21 stages), and with the square-law ones of level 1 at the same sizes, on one and on
// several threads.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/run_simulation.h"
#include "foundation/files.h"
#include "foundation/format.h"

namespace orvane {
namespace {

// A 0.5 µm process.
constexpr char kBsim3Cards[] =
    ".model n nmos level=8 tox=1.41e-8 nch=1.7e17 vth0=0.63 k1=0.885 k2=-0.0997 k3=22.4 k3b=-8.3 w0=1e-8 nlx=1e-9 "
    "dvt0=3.35 dvt1=0.43 dvt2=-0.1 u0=466 ua=7e-13 ub=1.85e-18 uc=1.15e-12 vsat=1.85e5 a0=0.62 ags=0.126 b0=2.4e-6 "
    "b1=5e-6 keta=-2.5e-3 a1=2e-6 a2=0.32 rdsw=1407 prwg=0.031 prwb=-4e-3 wint=2.3e-7 lint=7.5e-8 voff=-0.027 "
    "nfactor=0.8 eta0=2.9e-3 etab=6.4e-5 dsub=0.078 pclm=2.58 pdiblc1=1 pdiblc2=2.2e-3 pdiblcb=-0.087 drout=0.98 "
    "pscbe1=6.6e8 pscbe2=2.7e-4 rsh=81.6 capmod=2 xpart=0.5 cgdo=2e-10 cgso=2e-10 cgbo=1e-9 cj=4.3e-4 pb=0.92 "
    "mj=0.43 cjsw=3.3e-10 pbsw=0.8 mjsw=0.19 cjswg=1.6e-10\n"
    ".model p pmos level=8 tox=1.41e-8 nch=1.7e17 vth0=-0.94 k1=0.54 k2=7.6e-3 k3=6.4 k3b=-0.64 w0=1.3e-8 "
    "nlx=4.6e-8 dvt0=2 dvt1=0.49 dvt2=-0.116 u0=229 ua=3.3e-9 ub=1.1e-21 uc=-5.3e-11 vsat=1.57e5 a0=0.89 ags=0.145 "
    "b0=6.2e-7 b1=5e-6 keta=-1.6e-3 a2=0.33 rdsw=3000 prwg=-0.041 prwb=-0.021 wint=2.6e-7 lint=1e-7 voff=-0.079 "
    "nfactor=0.79 eta0=0.59 etab=-0.068 dsub=1 pclm=2.1 pdiblc1=0.02 pdiblc2=2.8e-3 pdiblcb=-0.056 drout=0.14 "
    "pscbe1=1.85e10 pscbe2=1.75e-9 pvag=0.011 rsh=104 capmod=2 xpart=0.5 cgdo=2.3e-10 cgso=2.3e-10 cgbo=1e-9 "
    "cj=7.3e-4 pb=0.96 mj=0.5 cjsw=2.9e-10 pbsw=0.99 mjsw=0.31 cjswg=6.4e-11\n";
// The same process on a buried oxide, with floating bodies.
constexpr char kB3soiCards[] =
    ".model n nmos level=9 soimod=0 tox=1.41e-8 nch=1.7e17 vth0=0.63 k1=0.885 k2=-0.0997 k3=22.4 k3b=-8.3 w0=1e-8 "
    "nlx=1e-9 dvt0=3.35 dvt1=0.43 dvt2=-0.1 u0=466 ua=7e-13 ub=1.85e-18 uc=1.15e-12 vsat=1.85e5 a0=0.62 ags=0.126 "
    "b0=2.4e-6 b1=5e-6 keta=-2.5e-3 a1=2e-6 a2=0.32 rdsw=1407 prwg=0.031 prwb=-4e-3 wint=2.3e-7 lint=7.5e-8 "
    "voff=-0.027 nfactor=0.8 eta0=2.9e-3 etab=6.4e-5 dsub=0.078 pclm=2.58 pdiblc1=1 pdiblc2=2.2e-3 pdiblcb=-0.087 "
    "drout=0.98 rsh=81.6 capmod=2 xpart=0.5 cgdo=2e-10 cgso=2e-10 cjswg=1.6e-10 isrec=1e-2\n"
    ".model p pmos level=9 soimod=0 tox=1.41e-8 nch=1.7e17 vth0=-0.94 k1=0.54 k2=7.6e-3 k3=6.4 k3b=-0.64 w0=1.3e-8 "
    "nlx=4.6e-8 dvt0=2 dvt1=0.49 dvt2=-0.116 u0=229 ua=3.3e-9 ub=1.1e-21 uc=-5.3e-11 vsat=1.57e5 a0=0.89 ags=0.145 "
    "b0=6.2e-7 b1=5e-6 keta=-1.6e-3 a2=0.33 rdsw=3000 prwg=-0.041 prwb=-0.021 wint=2.6e-7 lint=1e-7 voff=-0.079 "
    "nfactor=0.79 eta0=0.59 etab=-0.068 dsub=1 pclm=2.1 pdiblc1=0.02 pdiblc2=2.8e-3 pdiblcb=-0.056 drout=0.14 "
    "pvag=0.011 rsh=104 capmod=2 xpart=0.5 cgdo=2.3e-10 cgso=2.3e-10 cjswg=6.4e-11 isrec=1e-2\n";
// Of the same threshold, strength and capacitances.
constexpr char kLevel1Cards[] =
    ".model n nmos vto=0.7 kp=120u lambda=0.05 tox=14.1n cgdo=2e-10 cgso=2e-10 cgbo=1e-9 cj=4.3e-4 pb=0.92 mj=0.43 "
    "cjsw=3.3e-10 mjsw=0.19 rsh=81.6\n"
    ".model p pmos vto=-0.94 kp=40u lambda=0.05 tox=14.1n cgdo=2.3e-10 cgso=2.3e-10 cgbo=1e-9 cj=7.3e-4 pb=0.96 "
    "mj=0.5 cjsw=2.9e-10 mjsw=0.31 rsh=104\n";

// High-voltage devices with their drift regions, of a shorter drain extension so that the ring's length serves.
constexpr char kHisimHvCards[] =
    ".model n nmos level=73 xldld=1e-7 cgdo=2e-10 cgso=2e-10\n"
    ".model p pmos level=73 xldld=1e-7 cgdo=2e-10 cgso=2e-10\n";

std::string Ring(const char* cards, int stages) {
  std::string netlist = Format("ring\n.options plotwinsize=0\nVdd vdd 0 3.3\n%s.ic V(n0)=0\n.tran 0 40n\n.save V(n0)\n", cards);
  for (int i = 0; i < stages; ++i) {
    const int out = (i + 1) % stages;
    AppendFormat(netlist, "Mn%d n%d n%d 0 0 n w=3u l=0.6u ad=3p as=3p pd=8u ps=8u\n", i, out, i);
    AppendFormat(netlist, "Mp%d n%d n%d vdd vdd p w=6u l=0.6u ad=6p as=6p pd=14u ps=14u\n", i, out, i);
  }
  return netlist;
}

void SimulateRingOscillator(benchmark::State& state) {
  const TempFolder folder;
  const std::string path = folder.PathOf("ring.cir");
  const int64_t level = state.range(0);
  // The floating bodies take several times the iterations, so that ring has 21 stages: some 15 s against 6.7 s for
  // the 101 stages of BSIM3, at a load average of 9 (docs/performance.md tells where the time goes).
  const int stages = level == 9 || level == 73 ? 21 : 101;
  const char* cards = level == 3 ? kBsim3Cards : level == 9 ? kB3soiCards : level == 73 ? kHisimHvCards : kLevel1Cards;
  if (!SaveFile(path, Ring(cards, stages))) std::abort();
  RunRequest request = {.netlistPath = path, .rawPath = folder.PathOf("ring.raw")};
  request.settings.maxThreads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    EngineGuiFlags noWindow;
    if (!RunSimulation(request, noWindow).ok) std::abort();
  }
}
BENCHMARK(SimulateRingOscillator)
    ->ArgNames({"bsim", "threads"})
    ->Args({1, 1})
    ->Args({3, 1})
    ->Args({1, 4})
    ->Args({3, 4})
    ->Args({9, 1})
    ->Args({9, 4})
    ->Args({73, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace orvane
