// Laws that hold for every device kind, whatever its equations. A kind joins by adding rows to kDevices, with as many
// of its effects switched on as can be.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

// A pin of the device, in the order of the element card. Its index in the row numbers its source,
// resistor and node, so an unused pin has to keep its place in the list.
struct Terminal {
  double bias;  // Of a source that drives the terminal through 10 Ω for each device.
  const char*
      current;  // The probe of the current into it, such as "Ic"; "-I" for the far end of a two-terminal device.
  // Null: the terminal is wired to the last one, as an input that a part leaves unused is.
};

struct Device {
  const char* label;
  // Opens the element's name and so picks its kind. The letter a also changes the netlist: the
  // model text then stands on the element card itself and no .model card follows.
  char letter;
  std::vector<Terminal> terminals;
  std::string instance;  // What follows the model's name on the element card.
  std::string model;     // What follows the name on the .model card.
  double frequency;      // One at which its charges carry much of the current.
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Device. Without it a failure would print the parameter as raw bytes.
void PrintTo(const Device& device, std::ostream* out) { *out << device.label; }

// Left without its closing parenthesis so that a row can append parameters before it closes the
// card. With bv=5 the row biased at -5.3 V reaches breakdown.
const std::string kDiode =
    "d(is=1n n=1.4 rs=2 trs1=5m trs2=10u isr=5n ikf=3m tikf=1m bv=5 ibv=1m nbv=2 ibvl=10u nbvl=9 leakage=20u tbv1=1m "
    "cjo=20p vj=.8 m=.4 tt=1n kf=1e-14 af=1.2 perim=2 isw=.1n ns=1.2 cjsw=3p";
// Without rbm and irb: a base resistance that varies enters the small-signal model with its present value only.
const std::string kBjt =
    "is=1e-14 bf=80 br=3 nf=1.02 vaf=40 var=12 ikf=10m ikr=4m nk=.6 ise=1e-13 isc=2e-13 bvcbo=9 nbvcbo=3 bvbe=2.6 "
    "cje=5p cjc=3p xcjc=.6 tf=.4n xtf=2 vtf=4 itf=20m tr=5n iss=1e-15 cjs=2p mjs=.3 kf=1e-14 xtb=1.2 ";
// Kept apart from kBjt so that rows run with these resistances and, as PnpInverted does, without
// them. Such strings end in a space because rows join them by plain concatenation.
const std::string kBjtInnerNodes = "rb=20 rc=3 re=.5 trc1=4m rco=60 qco=2p gamma=1e-9 vo=4 quasimod=1 xcjs=.7 ";
// Every effect of the Mextram model at once, with the substrate, the overlaps and the buried layer.
const std::string kMextram =
    "level=504 iss=4e-18 iks=1e-5 cjs=30f vds=.6 ps=.3 cbeo=5f cbco=4f rcblx=4 rcbli=6 exavl=1 xrec=.2 deg=.05 "
    "xibi=.1 izeb=1e-15 vlr=.1 ";
const std::string kJfet = "vto=-1.5 beta=2m lambda=.03 b=.8 isr=1n n=1.1 alpha=.02 vk=2 cgs=4p cgd=2p m=.4 kf=1e-15 ";
const std::string kMesfet = "lambda=.04 cgs=1p cgd=.3p kf=1e-15 ";
// The outer resistances are given: without them a small-signal run would put in smaller ones.
const std::string kVbic =
    "level=9 rcx=2 rci=30 rbx=5 rbi=20 re=.5 rs=10 rbp=15 nf=1.01 nr=1.02 fc=.8 cbeo=.1p cje=.5p aje=.2 cbco=.05p "
    "cjc=.3p qco=2f cjep=.2p cjcp=.4p ajs=.1 ibei=1e-18 iben=1e-15 wbe=.9 ibci=1e-17 ibcn=1e-15 avc1=2 avc2=15 "
    "isp=1e-17 wsp=.8 ibeip=1e-19 ibenp=1e-16 ibcip=1e-18 ibcnp=1e-17 vef=30 ver=5 ikf=5m ikr=1m ikp=1m tf=5p qtf=.1 "
    "xtf=3 vtf=3 itf=10m tr=50p kfn=1e-14 afn=1.2 bfn=1.1 gamm=1e-11 vo=1 hrcf=2 xrci=1.5 dtemp=5 ";
// Shared by levels 1, 2 and 3. It must stay above kMos2 and kMos3, which copy it: within one
// source file, strings at namespace scope are initialised in the order of their definitions.
const std::string kMos =
    "tox=30n nsub=2e16 ld=.1u wd=.1u cgso=.3n cgdo=.4n cgbo=.2n cj=.4m cjsw=.3n mjsw=.3 js=1m jssw=1n tt=1n kf=1e-26 ";
// Only some rows append these, so levels 1 and 3 run both with a resistance at every terminal and
// without.
const std::string kMosResistances = "rd=20 rs=10 rg=30 rb=40 rds=100k ";
// Drain and source differ in area and perimeter, so a mix-up of the two junctions changes the
// currents. temp=60 moves the device off the usual 27 °C and so brings in the temperature laws.
const std::string kMosSize = "l=2u w=200u ad=1n as=2n pd=.4m ps=.5m temp=60";
const std::string kMos2 = "level=2 xj=.3u delta=1 uexp=.15 ucrit=3e4 nfs=2e11 " + kMos;
const std::string kMos3 = "level=3 xj=.3u delta=1 theta=.08 eta=.1 kappa=.4 nfs=2e11 " + kMos;
const std::string kEkv = "level=12 cox=2m q0=.3m iba=2e8 ibb=1e8 cgso=.3n cgdo=.4n cj=.4m cjsw=.3n kf=1e-26 ";
const std::string kVdmos =
    "kp=.5 lambda=.02 mtriode=.7 cgs=1n cgdmin=.1n cgdmax=1n a=.5 cjo=.5n tt=20n is=1p rds=1meg ";

const std::string kBsim3 =
    "level=8 tox=14n nch=1.7e17 k3=22 k3b=-8 dvt0=3.3 dvt1=.43 u0=466 vsat=1.85e5 a0=.62 ags=.13 b0=2e-6 b1=5e-6 "
    "keta=-2.5e-3 a1=2e-6 a2=.32 rdsw=1400 prwg=.03 prwb=-4e-3 wint=.23u lint=75n nfactor=.8 eta0=3e-3 pclm=2.6 "
    "pdiblc2=2e-3 pscbe1=6.6e8 pscbe2=2.7e-4 rsh=80 cj=.4m cjsw=.3n cjswg=.16n alpha0=1e-7 beta0=20 kf=1e-26 tt=1n ";
// nrd and nrs count squares of the card's sheet resistance: rsh=80 gives 80 Ω in the drain and 160
// Ω in the source.
const std::string kBsim3Size = "l=2u w=200u ad=1n as=2n pd=.4m ps=.5m nrd=1 nrs=2";

// Levels 4 and 5 take the oxide thickness in micrometres, unlike kBsim3: tox=.025 is 25 nm here,
// while tox=14n there is 14 nm.
const std::string kBsim1 =
    "level=4 vfb=-.6 phi=.75 k1=.9 k2=.05 eta=.02 x2e=-.005 x3e=.001 dl=.2 dw=.3 muz=550 x2mz=5 mus=600 x2ms=4 "
    "x3ms=10 u0=.05 x2u0=-.005 u1=.2 x2u1=-.01 x3u1=.005 n0=1.2 nb=.1 nd=0 tox=.025 vdd=5 cgso=.3n cgdo=.3n cgbo=.2n "
    "cj=.4m cjsw=.3n mj=.5 mjsw=.33 pb=.8 pbsw=.8 js=1m rsh=10 xpart=1 lk1=.05 wvfb=-.02 ";
const std::string kBsim1Size = "l=2u w=200u ad=1n as=2n pd=.4m ps=.5m";
const std::string kBsim2 =
    "level=5 vfb=-.6 phi=.75 k1=.9 k2=.05 eta0=.02 etab=-.005 dl=.2 dw=.3 mu0=450 mu0b=-5 mus0=550 musb=-4 mu20=2 "
    "mu2b=.1 mu2g=-.05 mu30=8 mu3b=-.5 mu3g=.5 mu40=.5 mu4b=.05 mu4g=-.05 ua0=.1 uab=-.01 ub0=.02 ubb=.002 u10=.15 "
    "u1b=-.01 u1d=.3 n0=1.2 nb=.4 nd=.05 vof0=1.5 vofb=-.1 vofd=-.05 ai0=2 aib=.1 bi0=10 bib=.5 vghigh=.15 "
    "vglow=-.1 tox=.025 cgso=.3n cgdo=.3n cgbo=.2n cj=.4m cjsw=.3n mj=.5 mjsw=.33 pb=.8 pbsw=.8 js=1m rsh=10 lk1=.05 "
    "wvfb=-.02 lmu30=1 ";

const std::string kBsim4 =
    "level=54 toxe=2n toxp=1.7n toxm=2n vth0=.45 u0=300 rdsw=150 igcmod=1 igbmod=1 agidl=2e-9 bgidl=1e9 cgidl=.2 "
    "egidl=.3 alpha0=1e-6 beta0=15 cgso=2e-10 cgdo=2e-10 cgbo=1e-11 cjs=1e-3 cjsws=1e-10 mjs=.4 kf=1e-25 noia=6e41 "
    "rsh=5 ";
const std::string kBsim4Size = "l=.5u w=5u nf=2 as=1p ad=1p ps=4u pd=4u";

// Every effect of the silicon-on-insulator model at once: body currents, the parasitic bipolar transistor, impact
// ionisation, gate-induced leakage, gate tunnelling, the box under source and drain, and self-heating.
const std::string kB3soi =
    "level=9 tox=4n tsi=80n tbox=200n nch=2e17 rsh=20 rdsw=200 isbjt=1e-5 isdif=1e-2 isrec=1e-1 istun=1e-7 "
    "vtun0=1 vrec0=1 alpha0=2e-3 beta0=0 beta1=.05 beta2=.1 agidl=1e-11 bgidl=2e9 ngidl=.5 igmod=1 igcmod=1 "
    "toxqm=4n aigc=.6 cgeo=2e-10 csdesw=1e-11 cjswg=2e-10 tt=1n cgdl=2e-10 cgsl=2e-10 kf=1e-26 ahli=1e-3 dwg=1e-9 "
    "dwb=1e-9 prwg=.1 prwb=-.05 pvag=.5 ngate=5e19 ";
const std::string kB3soiSize = "l=1u w=20u ad=10p as=12p pd=30u ps=32u nrd=1 nrs=2";

// For devices with exactly these four probes; the vertical MOS rows have three terminals and spell
// theirs out.
std::vector<Terminal> MosAt(double drain, double gate, double source, double bulk) {
  return {{drain, "Id"}, {gate, "Ig"}, {source, "Is"}, {bulk, "Ib"}};
}

// Each row passes through every TEST_P below. Its last terminal needs a probe, since unused
// terminals are wired to that node, and it can have ten terminals at most, because the .save card
// matches a single digit after r.
const Device kDevices[] = {
    {"DiodeForward", 'd', {{1.5, "I"}, {0.2, "-I"}}, "area=2 n=2 rpar=5k temp=70", kDiode + " rsw=9)", 5e7},
    {"DiodeInBreakdown", 'd', {{-5.3, "I"}, {0, "-I"}}, "temp=70", kDiode + ")", 5e7},
    {"IdealDiodeInItsKnee", 'd', {{0.9, "I"}, {0, "-I"}}, "", "d(ron=2 roff=1k vfwd=.6 epsilon=.4 ilimit=.2)", 1e6},
    {"IdealDiodeReversed", 'd', {{-7, "I"}, {0, "-I"}}, "n=2", "d(vrev=3 rrev=5 revepsilon=.1 revilimit=.1)", 1e6},
    {"TunnelDiode", 'd', {{-20, "I"}, {0, "-I"}}, "w=1m l=1m n=2", "d(level=2 er=9e7 jr=2e-10)", 1e5},
    {"NpnActive",
     'q',
     {{6, "Ic"}, {0.75, "Ib"}, {0, "Ie"}, {-1, "Is"}},
     "area=2 temp=60",
     "npn(" + kBjt + kBjtInnerNodes + "ptf=40)",
     1e8},
    {"NpnSaturated",
     'q',
     {{0.15, "Ic"}, {0.85, "Ib"}, {0, "Ie"}, {-1, "Is"}},
     "",
     "npn(" + kBjt + kBjtInnerNodes + "p_is=1e-15 p_vaf=30 p_ikf=1m p_isc=1e-14 p_renode=1 xcjc2=.4)",
     1e8},
    {"PnpInverted", 'q', {{0, "Ic"}, {-0.7, "Ib"}, {-3.7, "Ie"}, {-0.6, "Is"}}, "", "pnp(" + kBjt + "p_is=1e-15)", 1e8},
    {"LateralPnp", 'q', {{-3, "Ic"}, {-0.7, "Ib"}, {0, "Ie"}, {0, "Is"}}, "", "lpnp(" + kBjt + "rb=10 rco=40)", 1e8},
    {"MextramActive",
     'q',
     {{3, "Ic"}, {0.8, "Ib"}, {0, "Ie"}, {-1, "Is"}},
     "area=2 temp=60",
     "npn(" + kMextram + ")",
     1e9},
    {"MextramQuasiSaturated",
     'q',
     {{1.2, "Ic"}, {0.95, "Ib"}, {0, "Ie"}, {-1, "Is"}},
     "",
     "npn(" + kMextram + "rcv=600 ihc=1m)",
     1e9},
    {"MextramSaturated",
     'q',
     {{0.1, "Ic"}, {0.8, "Ib"}, {0, "Ie"}, {-1, "Is"}},
     "",
     "npn(" + kMextram + "exphi=0)",
     1e9},
    // Each resistance that is 0 joins its nodes; the pinched base then is a short.
    {"MextramWithoutResistances",
     'q',
     {{2, "Ic"}, {0.78, "Ib"}, {0, "Ie"}, {-1, "Is"}},
     "m=3",
     "npn(level=504 re=0 rbc=0 rcc=0 rbv=0 kf=0 kfn=0 iss=1e-18 cjs=20f)",
     1e9},
    {"InvertedPnpMextramInZenerBreakdown",
     'q',
     {{3.3, "Ic"}, {2.5, "Ib"}, {0, "Ie"}, {3, "Is"}},
     "",
     "pnp(" + kMextram + "exmod=0 izeb=1e-9 nzeb=5)",
     1e9},
    {"JfetSaturated", 'j', {{6, "Id"}, {-0.3, "Ig"}, {0, "Is"}}, "area=2 temp=60", "njf(" + kJfet + "rd=5 rs=3)", 1e8},
    {"JfetOhmic", 'j', {{0.3, "Id"}, {0.5, "Ig"}, {0, "Is"}}, "", "njf(" + kJfet + "nlev=3)", 1e8},
    {"PJfetReversed", 'j', {{0, "Id"}, {0.3, "Ig"}, {-6, "Is"}}, "", "pjf(" + kJfet + ")", 1e8},
    {"MesfetSaturated", 'z', {{4, "Id"}, {-0.5, "Ig"}, {0, "Is"}}, "area=2", "nmf(" + kMesfet + "rd=5 rs=3)", 1e9},
    {"PMesfetReversed", 'z', {{0, "Id"}, {-0.62, "Ig"}, {-0.5, "Is"}}, "", "pmf(" + kMesfet + "pb=.4)", 1e9},
    {"VbicActive",
     'q',
     {{3, "Ic"}, {0.8, "Ib"}, {0, "Ie"}, {-1, "Is"}},
     "area=2 temp=60",
     "npn(" + kVbic + "vrt=1.5 art=.2)",
     1e9},
    {"VbicQuasiSaturated",
     'q',
     {{0.6, "Ic"}, {0.85, "Ib"}, {0, "Ie"}, {-1, "Is"}},
     "",
     "npn(" + kVbic + "ajc=.1 ibbe=1u vbbe=2.5 gamm=1e-8)",
     1e9},
    {"VbicPnpInverted", 'q', {{0, "Ic"}, {-0.75, "Ib"}, {-3, "Ie"}, {0.2, "Is"}}, "", "pnp(" + kVbic + ")", 1e9},
    {"Mos1Ohmic", 'm', MosAt(0.8, 3, 0, -1), kMosSize, "nmos vto=.7 lambda=.05 " + kMos + kMosResistances, 1e9},
    {"PMos1Reversed", 'm', MosAt(0, -2, -4, 1), kMosSize, "pmos vto=-.7 lambda=.05 nlev=3 " + kMos, 1e9},
    {"Mos1Depleted", 'm', MosAt(2, -1.5, 0, -1), kMosSize, "nmos vto=.7 " + kMos, 1e9},
    {"Mos2Saturated", 'm', MosAt(4, 2.5, 0, -1), kMosSize, "nmos vto=.7 vmax=6e4 neff=3 " + kMos2, 1e9},
    {"PMos2Weak", 'm', MosAt(-2, -0.9, 0, 1), kMosSize, "pmos vto=-.7 " + kMos2, 1e9},
    {"Mos3Saturated", 'm', MosAt(4, 2.5, 0, -1), kMosSize, "nmos vto=.7 vmax=1e5 " + kMos3, 1e9},
    {"PMos3Reversed", 'm', MosAt(0, -3, -0.6, 1), kMosSize, "pmos vto=-.7 " + kMos3 + kMosResistances, 1e9},
    {"EkvSaturated", 'm', MosAt(4, 1.5, 0, -1), kMosSize, "nmos rd=20 rsh=5 tr1=.5 " + kEkv, 1e9},
    {"PEkvReversed", 'm', MosAt(0, -2, -4, 1), kMosSize, "pmos ekvint=1 e0=0 theta=.1 nlevel=2 " + kEkv, 1e9},
    {"Bsim3Saturated", 'm', MosAt(4, 2.5, 0, -1), kBsim3Size, "nmos capmod=3 xpart=1 noimod=2 " + kBsim3, 1e9},
    {"PBsim3Reversed", 'm', MosAt(0, -2, -3, 1), kBsim3Size, "pmos vth0=-.9 capmod=2 mobmod=3 " + kBsim3, 1e9},
    {"Bsim3Weak", 'm', MosAt(1, 0.5, 0, -0.5), kBsim3Size, "nmos capmod=1 mobmod=2 xpart=.5 noimod=6 " + kBsim3, 1e9},
    {"Bsim3NonQuasiStatic", 'm', MosAt(2, 1.8, 0, -1), kBsim3Size, "nmos nqsmod=1 capmod=0 " + kBsim3, 1e9},
    {"Bsim1Saturated", 'm', MosAt(4, 2.5, 0, -1), kBsim1Size, "nmos " + kBsim1, 1e9},
    {"PBsim1Reversed", 'm', MosAt(0, -2, -3, 1), kBsim1Size + " nrd=2", "pmos xpart=0 " + kBsim1, 1e9},
    {"Bsim2Saturated", 'm', MosAt(4, 2.5, 0, -1), kBsim1Size, "nmos xpart=1 " + kBsim2, 1e9},
    {"PBsim2Reversed", 'm', MosAt(0, -2, -3, 1), kBsim1Size + " nrd=2", "pmos " + kBsim2, 1e9},
    // Between weak and strong inversion, where a cubic joins them.
    {"Bsim2ModeratelyInverted", 'm', MosAt(2, 1.25, 0, -1), kBsim1Size, "nmos " + kBsim2, 1e9},
    {"B3soiFloatingBody", 'm', MosAt(2, 1.5, 0, 0), kB3soiSize, "nmos soimod=1 capmod=2 shmod=1 rth0=5e-3 " + kB3soi, 1e9},
    {"PB3soiReversed", 'm', MosAt(0, -1.6, -1.8, 0.5), kB3soiSize, "pmos soimod=0 capmod=3 xpart=1 " + kB3soi, 1e9},
    {"B3soiGateResistance", 'm', MosAt(1.5, 1.2, 0, -1), kB3soiSize, "nmos rgatemod=3 capmod=3 xpart=.5 " + kB3soi,
     1e9},
    {"B3soiFullyDepleted", 'm', MosAt(1, 1.4, 0, 0.5), kB3soiSize,
     "nmos soimod=2 rgatemod=2 tnoimod=1 fnoimod=0 " + kB3soi, 1e9},
    {"VdmosSaturated",
     'm',
     {{9, "Id"}, {2.3, "Ig"}, {0, "Is"}},
     "temp=60",
     "vdmos vto=2 ksubthres=.1 rd=1 rs=.5 rg=3 rb=.2 " + kVdmos,
     1e7},
    {"Bsim4Saturated", 'm', MosAt(1.2, 1, 0, -0.4), kBsim4Size + " rgatemod=1", "nmos rshg=5 lambda=3e-10 " + kBsim4, 1e9},
    {"PBsim4Reversed",
     'm',
     MosAt(0, -0.8, -1, 0.3),
     kBsim4Size + " rgatemod=2 rbodymod=1",
     "pmos vth0=-.45 capmod=0 diomod=2 tnoimod=1 rshg=5 " + kBsim4,
     1e9},
    {"Bsim4BiasDependentResistances",
     'm',
     MosAt(0.6, 1.2, 0.1, 0),
     kBsim4Size + " rgatemod=3 rbodymod=2 trnqsmod=1",
     "nmos rdsmod=1 capmod=1 rshg=5 rbps0=40 rbpd0=40 rbsbx0=80 rbdbx0=80 " + kBsim4,
     // Slowly enough that the transient's charge deficit, which the small-signal model leaves out, is small.
     1e8},
    {"Bsim4SmallSignalNqs", 'm', MosAt(1, 0.9, 0, 0), kBsim4Size, "nmos acnqsmod=1 igcmod=2 " + kBsim4, 1e8},
    {"PVdmosOnItsDiode", 'm', {{1.5, "Id"}, {-1.6, "Ig"}, {0, "Is"}}, "", "pvdmos vto=-2 " + kVdmos, 1e7},
    // The type of a special-function device stands where the model of others does.
    {"OtaInItsLinearRange",
     'a',
     {{0, nullptr}, {0.05, "I2"}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0.7, "I6"}, {0.9, "I7"}, {0, "I8"}},
     "g=1m iout=1m rout=10k cout=10p ioffset=20u",
     "ota",
     1e7},
    {"GateOutputStages",
     'a',
     {{0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {0.3, "I6"}, {0.6, "I7"}, {0, "I8"}},
     "vhigh=2 rout=100 tau=10n",
     "buf",
     1e7},
};

// Puts one row of kDevices into a circuit with a source and a series resistor at each wired
// terminal. Tests state what varies in a Bench, let Run build and simulate the netlist, and
// compare the currents of the resistors, which do not rest on the model's own probes.
class DeviceConsistency : public testing::TestWithParam<Device> {
 protected:
  // The defaults give the plain circuit: one device, no shift, and a sine of amplitude 0, which
  // stays at its offset. Tests fill the fields by position, as in {driven, kShift}, so their order
  // matters.
  struct Bench {
    size_t driven = 0;  // The terminal whose source has the AC stimulus, the shift and the sine.
    double shift = 0;
    double sineAmplitude = 0;
    // Separate elements side by side, whereas m is the multiplier written on each card. Both scale
    // the series resistors alike, so copies=2 and m=2 present the same outside circuit.
    int copies = 1;
    int m = 1;
  };

  // Writes options, analysis, sources with their resistors, devices and model in that order, then
  // simulates. The analysis text may hold several cards, which is how a test adds its own
  // .options.
  SimResult Run(const std::string& analysis, const Bench& bench, const SimSetup& setup = {}) const {
    // Each ? stands for one character, so r? covers r0 to r9 and ?100 only the first copy of the
    // device; with 2000 copies the others are not recorded. The tolerances are tighter than the
    // 1e-6 to which the probes are held.
    std::string cards =
        Format(".options reltol=1e-7 vntol=1e-10\n.save V(t%d) V(onoise) I(r?) I(?100)\n", Main()) + analysis + "\n";
    // A terminal wired to another has no source to drive, so the request falls back to the first
    // that has one. With the default of 0 that is terminal 1 for the ota row and terminal 5 for
    // the buf row.
    const size_t driven = terminals[bench.driven].current ? bench.driven : Main();
    std::string nodes;
    for (size_t i = 0; i < terminals.size(); ++i) {
      if (!terminals[i].current) {
        nodes += Format(" t%d", terminals.size() - 1);
        continue;
      }
      const double bias = terminals[i].bias + (i == driven ? bench.shift : 0);
      cards += Format("r%d s%d t%d %g noiseless\nv%d s%d 0 ", i, i, i, 10.0 / (bench.copies * bench.m), i, i);
      // The sine's offset is the bias, so one card serves the operating point, the AC run and the
      // transient. Twelve digits keep a shift of 1e-4 exact beside a bias of 20 V.
      cards += i == driven ? Format("sine(%.12g %g %g) ac 1\n", bias, bench.sineAmplitude, device.frequency)
                           : Format("%.12g\n", bias);
      nodes += Format(" t%d", i);
    }
    for (int copy = 0; copy < bench.copies; ++copy) {
      // Probed and the .save card both rely on the first copy having the number 100.
      cards += Format("%c%d%s %s %s m=%d\n", device.letter, 100 + copy, nodes, HasType() ? device.model : "dut",
                      device.instance, bench.m);
    }
    return Simulate(HasType() ? cards : cards + ".model dut " + device.model, setup);
  }

  // The resistor is written from the source to the terminal, so its current counts as positive
  // into the device. With several devices it is the sum of theirs.
  static std::string Supplied(size_t terminal) { return Format("I(r%d)", terminal); }
  bool HasType() const { return device.letter == 'a'; }
  // The first terminal that is not wired to another.
  size_t Main() const {
    // The search stops only because each row has a terminal with a probe; a row without any would
    // run past the end.
    size_t terminal = 0;
    while (!terminals[terminal].current) ++terminal;
    return terminal;
  }

  // What the device's own probe says of the current into a terminal.
  auto Probed(size_t terminal, auto read) const {
    // Callers must skip terminals without a probe, since a string_view can't be made from null. A
    // leading minus is cut from the name and applied to the value: "-I" on a diode reads I(d100)
    // and negates it, which is the current into its second terminal.
    const std::string_view probe = terminals[terminal].current;
    const bool negated = probe.starts_with('-');
    return (negated ? -1.0 : 1.0) * read(Format("%s(%c100)", probe.substr(negated), device.letter));
  }

  std::string AcAtItsFrequency() const { return Format(".ac list %g", device.frequency); }
  // The step is capped at 1/500 of a period: at 5e7 Hz a period lasts 20 ns and the cap is 40 ps.
  std::string Periods(int count) const {
    return Format(".tran 0 %g 0 %g", count / device.frequency, 2e-3 / device.frequency);
  }

  // Real values convert to complex, so one check serves DC, transient and AC, and an AC error in
  // phase counts like one in magnitude. The absolute part decides where the truth is near 0. A NaN
  // fails, because no comparison with it holds.
  static void ExpectClose(std::complex<double> value, std::complex<double> truth, double relative,
                          double absolute = 1e-12) {
    EXPECT_LE(std::abs(value - truth), relative * std::abs(truth) + absolute) << value << " is not " << truth;
  }

  // terminals refers into device, and members are initialised in the order of their declaration,
  // so device has to come first.
  const Device& device = GetParam();
  const std::vector<Terminal>& terminals = device.terminals;
};

// Drives each wired terminal in turn and checks the current into all wired ones, so cross terms of
// the conductance matrix are compared too. At 1 µHz charges add next to nothing: 1 nF has an
// admittance of about 6e-15 S.
TEST_P(DeviceConsistency, LowFrequencyAcIsTheSlopeOfDc) {
  // The error of a central difference grows with the square of the shift, while too small a shift
  // would let the solver's own error dominate.
  constexpr double kShift = 1e-4;
  for (size_t driven = 0; driven < terminals.size(); ++driven) {
    if (!terminals[driven].current) continue;
    const SimResult ac = Run(".ac list 1u", {driven});
    const SimResult above = Run(".op", {driven, kShift});
    const SimResult below = Run(".op", {driven, -kShift});
    for (size_t i = 0; i < terminals.size(); ++i) {
      if (!terminals[i].current) continue;
      SCOPED_TRACE(Format("terminal %d by terminal %d", i, driven));
      // Over a span of 2e-4 V, the floor of 1e-10 S forgives an error of 2e-14 A in the difference
      // of the two operating points.
      ExpectClose(ac.Ac(Supplied(i)), (above.Op(Supplied(i)) - below.Op(Supplied(i))) / (2 * kShift), 1e-4, 1e-10);
    }
  }
}

// Checks that the charges integrated over time and the capacitances of the AC model belong
// together, again for each pair of wired terminals.
TEST_P(DeviceConsistency, ASmallSineFollowsTheAcResponse) {
  constexpr double kAmplitude = 1e-4;
  // The first five periods let the start-up die away; only the sixth is measured.
  constexpr int kPeriods = 6;
  for (size_t driven = 0; driven < terminals.size(); ++driven) {
    if (!terminals[driven].current) continue;
    const SimResult ac = Run(AcAtItsFrequency(), {driven});
    const SimResult transient = Run(Periods(kPeriods), {driven, 0, kAmplitude});
    for (size_t i = 0; i < terminals.size(); ++i) {
      if (!terminals[i].current) continue;
      SCOPED_TRACE(Format("terminal %d by terminal %d", i, driven));
      const Waveform current = transient.Trace(Supplied(i));
      const auto at = [&](double phase) { return current.At((kPeriods - 1 + phase) / device.frequency); };
      // For a response of size H and phase p, the quarter points differ by 2·kAmplitude·H·cos p
      // and the half points by 2·kAmplitude·H·sin p, so the swing over 2·kAmplitude is the complex
      // admittance. The bias cancels in both parts, and averaging the two ends of the period
      // removes a linear drift from the imaginary one.
      const std::complex<double> swing{at(0.25) - at(0.75), (at(0) + at(1)) / 2 - at(0.5)};
      // A cross term may be tiny beside the driven terminal's own admittance, so a thousandth of
      // the latter is allowed on top of the 1 %.
      ExpectClose(swing / (2 * kAmplitude), ac.Ac(Supplied(i)), 0.01,
                  std::max(1e-3 * std::abs(ac.Ac(Supplied(driven))), 1e-12));
    }
  }
}

// The supplied currents sum to 0, and so then do the probes.
TEST_P(DeviceConsistency, ProbesShowTheSuppliedCurrents) {
  const SimResult op = Run(".op", {});
  const SimResult ac = Run(AcAtItsFrequency(), {});
  // After one full period the sine is back at its offset but at its steepest, so the last sample
  // holds charging currents as well as conducted ones.
  const SimResult transient = Run(Periods(1) + "\n.options method=trap", {.sineAmplitude = 0.1});
  const auto atEnd = [&](const std::string& name) { return transient.Trace(name).y.back(); };
  for (size_t i = 0; i < terminals.size(); ++i) {
    if (!terminals[i].current) continue;
    SCOPED_TRACE(terminals[i].current);
    ExpectClose(Probed(i, [&](const std::string& name) { return op.Op(name); }), op.Op(Supplied(i)), 1e-6);
    ExpectClose(Probed(i, [&](const std::string& name) { return ac.Ac(name); }), ac.Ac(Supplied(i)), 1e-6);
    ExpectClose(Probed(i, atEnd), atEnd(Supplied(i)), 1e-6);
  }
}

// A parameter that the model forgets to scale by m, or scales twice, shows up against two real
// elements.
TEST_P(DeviceConsistency, TheMultiplierEqualsDevicesInParallel) {
  const auto compare = [&](const std::string& analysis, double tolerance, auto read) {
    SCOPED_TRACE(analysis);
    // The absolute tolerance is 0, so a small result such as a noise voltage can't pass on the
    // floor alone.
    ExpectClose(read(Run(analysis, {.sineAmplitude = 0.1, .m = 2})),
                read(Run(analysis, {.sineAmplitude = 0.1, .copies = 2})), tolerance, 0);
  };
  const std::string supplied = Supplied(Main());
  compare(".op", 1e-5, [&](const SimResult& result) { return result.Op(supplied); });
  compare(AcAtItsFrequency(), 1e-5, [&](const SimResult& result) { return result.Ac(supplied); });
  compare(Periods(1), 1e-3, [&](const SimResult& result) { return result.Trace(supplied).y.back(); });
  // At 1 Hz flicker noise weighs most, at the device's frequency the other sources do. Independent
  // noise currents add in power, so a multiplier that scaled their density by 2 instead of √2
  // would fail here.
  for (const double frequency : {1.0, device.frequency}) {
    compare(Format(".noise V(t%d) v%d list %g", Main(), Main(), frequency), 1e-5,
            [](const SimResult& result) { return result.Op("V(onoise)"); });
  }
}

// Compares the current for each device at the end of a short transient: many copies on up to four
// threads, and one copy with the other solver, both against one copy under default settings.
TEST_P(DeviceConsistency, ThreadsAndPrecisionsAgree) {
  constexpr int kCopiesForFourThreads = 2000;
  const auto finalCurrent = [&](int copies, const Settings& settings) {
    // Covers 1/50 of a period in steps of at most 1/100, which keeps the run with 2000 devices
    // short. The looser reltol follows the 1e-7 that Run writes first.
    const std::string analysis =
        Format(".tran 0 %g 0 %g\n.options reltol=1e-4", 0.02 / device.frequency, 0.01 / device.frequency);
    // The resistor carries the current of all copies, so it is divided by their number. Run has
    // scaled the resistance down to 5 mΩ for 2000 copies, which leaves each device at the bias of
    // a single one.
    return Run(analysis, {.sineAmplitude = 0.1, .copies = copies}, {settings}).Trace(Supplied(Main())).y.back() /
           copies;
  };
  const double alone = finalCurrent(1, {});
  ExpectClose(finalCurrent(kCopiesForFourThreads, {.maxThreads = 4}), alone, 1e-3);
  ExpectClose(finalCurrent(1, {.solver = Solver::kAlternate}), alone, 1e-3);
}

// The label becomes the test's name, so it must be unique and made of letters, digits or
// underscores; GoogleTest rejects others when it registers the tests.
INSTANTIATE_TEST_SUITE_P(, DeviceConsistency, testing::ValuesIn(kDevices),
                         [](const auto& row) { return row.param.label; });

}  // namespace
}  // namespace orvane
