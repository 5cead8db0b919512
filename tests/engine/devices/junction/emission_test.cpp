// An emission coefficient that is not positive leaves a junction's law without meaning: each kind refuses it by name
// wherever its current flows, and keeps a card whose current it shapes is nothing.
#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

// A junction biased forward and backward, over a transient.
SimResult Bias(const std::string& element, const std::string& model) {
  // The source swings between -1 V and 1 V behind 1k, so the junction at node a sees both
  // directions in one run. Node c is held at 2 V for the transistors, and the element must refer
  // to its model as x.
  return Simulate(Format("V1 in 0 PULSE(-1 1 0 1u 1u 5u 10u)\nR1 in a 1k\nVc c 0 2\n%s\n.model x %s\n.tran 20u",
                         element, model));
}

TEST(EmissionCoefficient, ThatIsNotPositiveIsRefusedByName) {
  // The prefix tells where the bad value came from: the model x, the instance D1 when n stands on
  // its line or the level=2 diode is used, or Q1 with its temperature when a coefficient was good
  // on the card and drifted. For example, tnf=-0.01 over the 200 degrees from 27 to 227 °C gives 1
  // - 2 = -1, and tnbbe=0.02 over -50 degrees gives 0.
  const struct {
    const char* element;
    const char* model;
    const char* message;
  } cases[] = {
      {"D1 a 0 x", "d n=0", "x: n must be greater than zero, not 0"},
      {"D1 a 0 x", "d isr=1p nr=-1", "x: nr must be greater than zero, not -1"},
      {"D1 a 0 x", "d bv=5 nbv=0", "x: nbv must be greater than zero"},
      {"D1 a 0 x", "d bv=5 ibvl=1m nbvl=-2", "x: nbvl must be greater than zero"},
      {"D1 a 0 x n=0", "d", "D1: n must be greater than zero"},
      {"D1 a 0 x n=-1", "d level=2", "D1: n must be greater than zero, not -1"},
      {"Q1 c a 0 x", "npn nf=-1", "BJT x: nf must be greater than zero, not -1"},
      {"Q1 c a 0 x", "npn nr=0", "BJT x: nr must be greater than zero"},
      {"Q1 c a 0 x", "npn ne=0", "BJT x: ne must be greater than zero"},
      {"Q1 c a 0 x", "npn nc=0", "BJT x: nc must be greater than zero"},
      {"Q1 c a 0 0 x", "npn iss=1f ns=0", "BJT x: ns must be greater than zero"},
      {"Q1 c a 0 x", "npn p_nf=0", "PP x: p_nf must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 nf=-1", "x: nf must be greater than zero, not -1"},
      {"Q1 c a 0 0 x", "npn level=9 nf=0", "x: nf must be greater than zero, not 0"},
      {"Q1 c a 0 0 x", "npn level=4 nr=0", "x: nr must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 nei=-1", "x: nei must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 nci=0", "x: nci must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 iben=1f nen=0", "x: nen must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 isp=1f nfp=0", "x: nfp must be greater than zero"},
      {"Q1 c a 0 0 x", "npn level=9 vbbe=5 nbbe=0", "x: nbbe must be greater than zero"},
      // As the temperature makes them.
      {"Q1 c a 0 0 x temp=227", "npn level=9 tnf=-0.01", "Q1 at 227°C: nf must be greater than zero, not -1"},
      {"Q1 c a 0 0 x temp=127", "npn level=9 tnf=-0.01 dtemp=50",
       "Q1 at 177°C: nf must be greater than zero, not -0.5"},
      {"Q1 c a 0 0 x", "npn level=9 vbbe=5 tnbbe=0.02 tnom=77", "Q1 at 27°C: nbbe must be greater than zero, not 0"},
      {"J1 c a 0 x", "njf n=0", "x: n must be greater than zero"},
      {"J1 c a 0 x", "njf nr=-1", "x: nr must be greater than zero"},
  };
  for (const auto& [element, model, message] : cases) {
    // Only a part of the text is compared, so rows may leave out the value at the end of the
    // message.
    EXPECT_THAT(Bias(element, model).errorText, testing::HasSubstr(message)) << element << " " << model;
  }
}

TEST(EmissionCoefficient, OfACurrentThatIsNothingChangesNothing) {
  // In the first four rows the coefficient is zero, but the current it shapes is not switched on,
  // as with nr without isr. In the fifth, nbbe falls to -1 at 227 °C, yet no vbbe is given. The
  // last keeps a current that flows, but its nf only drops to 1 - 0.1 = 0.9 and stays valid.
  const struct {
    const char* element;
    const char* model;
  } cases[] = {
      {"D1 a 0 x", "d nr=0"},
      {"D1 a 0 x", "d nbv=0"},
      {"Q1 c a 0 0 x", "npn ns=0"},
      {"Q1 c a 0 0 x", "npn level=9 nen=0 ncn=0 nfp=0 ncip=0 ncnp=0 nbbe=0"},
      {"Q1 c a 0 0 x temp=227", "npn level=9 tnbbe=-0.01"},
      {"Q1 c a 0 0 x temp=127", "npn level=9 tnf=-0.001"},
  };
  for (const auto& [element, model] : cases) {
    EXPECT_EQ(Bias(element, model).errorText, "") << element << " " << model;
  }
}

}  // namespace
}  // namespace orvane
