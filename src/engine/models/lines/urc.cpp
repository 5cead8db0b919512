// The uniform RC line. It expands into a ladder whose sections grow geometrically from both ends toward the middle.
#include "engine/models/lines/lumped_network.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr int kMostSections = 10000;

struct UrcModel : DeviceModel {
  Real growth = 1.5;  // From one section to the next.
  Real highestFrequency = 1e9;
  Real resistancePerLength = 1000;
  Real capacitancePerLength = 1e-12;
  std::optional<Real> saturationCurrentPerLength;  // Given: the shunt elements are diodes.
  Real diodeResistancePerLength = 0;
};

// Nodes 0 and 1 are the two ends of the line, and node 2 is where the shunt elements return. A
// given `lumps` replaces the computed number of sections.
struct UrcInstance : DeviceInstance {
  Real length = 0;
  std::optional<Real> lumps;
};

using UrcModels = ModelList<UrcModel, UrcInstance>;

const ParamTable<UrcInstance> kUrcInstanceParams = {{"l", &UrcInstance::length}, {"n", &UrcInstance::lumps}};

const ParamTable<UrcModel> kUrcModelParams = {
    {"k", &UrcModel::growth},
    {"fmax", &UrcModel::highestFrequency},
    {"rperl", &UrcModel::resistancePerLength},
    {"cperl", &UrcModel::capacitancePerLength},
    {"isperl", &UrcModel::saturationCurrentPerLength},
    {"rsperl", &UrcModel::diodeResistancePerLength},
    {"urc", ParamType::kFlag},
};

// Enough that the smallest section still follows the highest frequency.
Real SectionsNeeded(const UrcModel& model, Real length) {
  const Real timeConstant = model.resistancePerLength * model.capacitancePerLength * Square(length);
  const Real electricalSize = 2 * kPi * model.highestFrequency * timeConstant;
  // A line this short in electrical terms gets the minimum of three. With the default model and
  // length 1 the size is 2 * pi * 1e9 * 1e-9, about 6.3.
  if (electricalSize < 35) return 3;
  // Solves growth^n = size * (1 - 1/growth)^2 for n. The default model at length 10 has size 628;
  // a ninth of that is 69.8, and log(69.8) / log(1.5) gives 10.5, which the caller cuts to 10.
  return Max(3, std::log(electricalSize * Square(1 - 1 / model.growth)) / std::log(model.growth));
}

// Works inward from both ends at once: `left` and `right` are the nodes reached so far, and `size`
// is the section's scale against the first. The growth must be above 1 and the sections at least
// 1, or the two lengths below divide by zero.
void BuildLadder(const UrcModel& model, const UrcInstance& line, int sections, LumpedNetwork network) {
  const Real k = model.growth;
  // Chosen so that the series resistors add up to the whole line. With k = 2 and 3 sections it is
  // length / 14, and the sizes 1, 2 and 4 on both sides sum to 14.
  const Real seriesLength = line.length * (k - 1) / (2 * (std::pow(k, sections) - 1));  // Of the first section.
  // The shunts need their own divisor because the middle node has one element, not two. With k = 2
  // and 3 sections it is length / 10, for 1 + 1 + 2 + 2 + 4.
  const Real shuntLength = line.length * (k - 1) / (std::pow(k, sections - 1) * (k + 1) - 2);
  const Real capacitance = model.capacitancePerLength * shuntLength;

  const bool withDiodes = model.saturationCurrentPerLength.has_value();
  const ModelId resistors = network.AddModel(DeviceKind::kResistor, "resmod");
  const ModelId shunts = withDiodes ? network.AddModel(DeviceKind::kDiode, "diodemod",
                                                       {{"cjo", capacitance},
                                                        {"rs", model.diodeResistancePerLength * line.length * sections},
                                                        {"is", *model.saturationCurrentPerLength * shuntLength}})
                                    : network.AddModel(DeviceKind::kCapacitor, "capmod");

  Equation left = line.nodes[0];
  Equation right = line.nodes[1];
  Real size = 1;
  for (int i = 1; i <= sections; ++i, size *= k) {
    const Equation high = network.AddNode(Format("hi%d", i));
    // In the last section both sides share one node, which closes the ladder in the middle.
    const Equation low = i == sections ? high : network.AddNode(Format("lo%d", i));
    const LumpedNetwork::Param series{"resistance", size * model.resistancePerLength * seriesLength};
    network.AddElement(resistors, Format("rlo%d", i), left, low, series);
    network.AddElement(resistors, Format("rhi%d", i), high, right, series);

    const char letter = withDiodes ? 'd' : 'c';
    // The diode model already holds the capacitance and saturation current of the first section,
    // so a diode is scaled by its area alone; a capacitor gets its full value.
    const LumpedNetwork::Param shunt{withDiodes ? "area" : "capacitance", withDiodes ? size : size * capacitance};
    network.AddElement(shunts, Format("%clo%d", letter, i), low, line.nodes[2], shunt);
    // The shared middle node already has its shunt from the line above.
    if (i < sections) network.AddElement(shunts, Format("%chi%d", letter, i), high, line.nodes[2], shunt);
    left = low;
    right = high;
  }
}

void ExpandUrc(UrcModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const UrcModel& model, const UrcInstance& line) {
    const std::string modelName = FormatInstanceName(model.DisplayName());
    // The tests are written as negations so that a NaN fails them too. They come before
    // SectionsNeeded, which takes logarithms that depend on the growth.
    if (!(model.resistancePerLength > 0)) FatalError("URC model %s: RperL must be positive definite.", modelName);
    if (!(model.growth > 1)) FatalError("URC model %s: K must be greater than 1.", modelName);
    if (!(line.length > 0)) FatalError("URC instance %s: Lenght must be positive definite.", line.DisplayName());

    // May be fractional, from the card or from the estimate; the range is tested before the cast
    // drops the fraction, so 0.5 is refused and 1.9 builds one section.
    const Real sections = line.lumps.value_or(SectionsNeeded(model, line.length));
    if (!(sections >= 1 && sections <= kMostSections)) {
      FatalError("URC instance %s: The number of sections must lie between 1 and %d.", line.DisplayName(),
                 kMostSections);
    }
    BuildLadder(model, line, static_cast<int>(sections), LumpedNetwork(circuit, line));
  });
}

}  // namespace

// There is no setup or load here: the elements that ExpandUrc adds carry the line's behavior.
DeviceType UrcType() {
  return {
      .kind = DeviceKind::kUrc,
      .makeList = UrcModels::Make,
      .instanceParams = kUrcInstanceParams,
      .modelParams = kUrcModelParams,
      .prepare = ExpandUrc,
  };
}

}  // namespace orvane::ORVANE_PRECISION
