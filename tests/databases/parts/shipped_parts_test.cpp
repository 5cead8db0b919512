// The shipped databases match their tables, and each shipped model behaves as its name and ratings say.
#include <gmock/gmock.h>

#include "databases/parts/model_library.h"
#include "databases/parts/stock_file.h"
#include "engine/kit/simulate.h"
#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

using testing::AllOf;
using testing::Gt;
using testing::Lt;

std::string ShippedPath(std::string_view extension) { return JoinPath(LibraryFolder(), "cmp/standard", extension); }

ModelEntries ShippedModels(ModelKind kind) {
  const ModelEntries models = ReadModelFile(kind, ShippedPath(ModelExtension(kind)));
  // Without this check an empty library would let the loops of the tests pass with nothing
  // simulated.
  EXPECT_FALSE(models.empty());
  return models;
}

SimResult SimulateWith(const ModelEntry& model, const std::string& cards) {
  // Each "MODEL" in the cards becomes the model's name, so the cards can't use that word for
  // anything else. The model's own statement follows them.
  const SimResult result = Simulate(Format("%s\n%s", ReplaceAll(cards, "MODEL", model.name), model.statement));
  // A run can give numbers although the log complains, so the log is checked before a caller uses
  // the result.
  EXPECT_FALSE(ContainsNoCase(result.log, "unrecognized") || ContainsNoCase(result.log, "warning")) << result.log;
  return result;
}

// Whatever isn't marked as P counts as N and gives 1. Multiplying by this turns the sources round
// for a P part, and multiplying a reading by it makes one set of limits fit both polarities.
int SignOf(const ModelEntry& model) { return model.polarity == ModelPolarity::kP ? -1 : 1; }

TEST(ShippedParts, TheDatabasesAreMadeFromTheirTables) {
  for (const PartKind kind : kPartKinds) {
    const std::string path = ShippedPath(SchemaOf(kind).extension);
    StockParts parts = ParsePartLines(kind, ReadTextFile(JoinPath(STOCK_TABLE_FOLDER, FileNameOf(path), ".tsv"))->text);
    StockParts shipped;
    ASSERT_TRUE(LoadStockFile(kind, path, shipped));
    // The comparison comes before SortUnique, which is handed the same list to change. Order
    // counts here too, so the table must already be sorted and free of duplicates.
    EXPECT_TRUE(shipped == parts) << path << " is out of date: build the target stock_databases";
    EXPECT_EQ(SortUnique(parts, DefaultPartOrder(kind)), 0) << path;
  }
}

TEST(ShippedParts, DiodesConductTheirCurrentAndBlockTheirVoltage) {
  for (const ModelEntry& model : ShippedModels(ModelKind::kDiode)) {
    SCOPED_TRACE(model.name);
    // D1 carries its rated current forwards. D2 has its anode at ground and 5 mA forced into its
    // cathode, so V(k) is its breakdown voltage.
    const SimResult result =
        SimulateWith(model, Format("I1 0 a %g\n D1 a 0 MODEL\n I2 0 k 5m\n D2 0 k MODEL\n .op", model.currentRating));
    EXPECT_THAT(result.Op("V(a)"), AllOf(Gt(0.35), Lt(model.type == "LED" ? 3.5 : 1.3)));
    if (model.type == "Zener") {
      EXPECT_NEAR(result.Op("V(k)"), model.voltageRating, 0.01 * model.voltageRating);
    } else {
      // Other diodes need a margin over their rating: one rated at 100 V must break down between
      // 110 V and 140 V.
      EXPECT_THAT(result.Op("V(k)") / model.voltageRating, AllOf(Gt(1.1), Lt(1.4)));
    }
  }
}

TEST(ShippedParts, BipolarsAmplifyAndSaturate) {
  for (const ModelEntry& model : ShippedModels(ModelKind::kBipolar)) {
    SCOPED_TRACE(model.name);
    const double current = SignOf(model) * model.currentRating;
    // Q1 gets a thousandth of the rated current in its base, and Q2 a forced gain of 10. At 0.2 A
    // that is 0.2 mA for Q1, and 10 mA of base against 100 mA of collector current for Q2.
    const SimResult result = SimulateWith(
        model, Format("V1 c 0 %d\n I1 0 b %g\n Q1 c b 0 MODEL\n I2 0 on %g\n I3 0 sat %g\n Q2 sat on 0 MODEL\n .op",
                      5 * SignOf(model), current / 1000, current / 20, current / 2));
    // A supply that delivers current reads negative in SPICE, hence the minus. Dividing by the
    // signed base current gives a positive gain for PNP parts as well.
    EXPECT_THAT(-result.Op("I(V1)") / (current / 1000), AllOf(Gt(40), Lt(500)));
    EXPECT_THAT(SignOf(model) * result.Op("V(sat)"), AllOf(Gt(0.02), Lt(0.3)));
  }
}

TEST(ShippedParts, JfetsPassTheCurrentOfTheirName) {
  for (const ModelEntry& model : ShippedModels(ModelKind::kJfet)) {
    // The part after the last underscore is the current, with "mA" as its decimal point: "2mA5"
    // becomes "2.5" and then 2.5e-3. A name without a number there makes stod throw.
    const double named = 1e-3 * std::stod(ReplaceAll(model.name.substr(model.name.rfind('_') + 1), "mA", "."));
    // Gate and source are both grounded, so the drain carries the current of zero gate voltage.
    const SimResult result = SimulateWith(model, Format("V1 d 0 %d\n J1 d 0 0 MODEL\n .op", 10 * SignOf(model)));
    EXPECT_NEAR(-SignOf(model) * result.Op("I(V1)"), named, 0.05 * named) << model.name;
  }
}

TEST(ShippedParts, MosfetsHaveTheirResistanceAndGateCharge) {
  for (const ModelEntry& model : ShippedModels(ModelKind::kMosfet)) {
    SCOPED_TRACE(model.name);
    // The gate takes its rated charge in 10 us, while the drain switches half its rated voltage into a load.
    const double supply = model.voltageRating / 2;
    // The load makes the drop across the switched-on transistor about 0.1 V. For a 100 V part of
    // 0.01 ohm the supply is 50 V, the load 5 ohm and the current 10 A. The supply keeps the sign
    // of the rating, and abs keeps the resistor positive.
    const double load = std::abs(supply) * model.onResistance / 0.1;
    // The gate current is the charge over 10 us, so 20 nC takes 2 mA. The run goes on to 15 us to
    // leave room for a late crossing, and R2 gives the gate a path to ground.
    const SimResult result = SimulateWith(
        model, Format("V1 p 0 %g\n R1 p d %g\n M1 d g 0 0 MODEL\n R2 g 0 1G\n I1 0 g PULSE(0 %g 0 1n)\n .tran 15u",
                      supply, load, SignOf(model) * model.gateCharge / 10e-6));
    const Waveform gate = result.Trace("V(g)");
    // A P-channel gate is driven downwards, so its crossing is a fall through -10 V.
    const double fullyOn = (SignOf(model) > 0 ? gate.Rises(10) : gate.Falls(-10)).at(0);
    EXPECT_NEAR(fullyOn, 10e-6, 1e-6);
    EXPECT_NEAR(result.At("V(d)", 0), supply, 0.01 * std::abs(supply));
    // R1 carries the drain current, so this ratio is the on-resistance. Voltage and current change
    // sign together for a P-channel part.
    EXPECT_NEAR(result.At("V(d)", fullyOn) / result.At("I(R1)", fullyOn), model.onResistance,
                0.05 * model.onResistance);
  }
}

}  // namespace
}  // namespace orvane
