// The TXL line: one lossy conductor over ground, with its responses fitted by sums of poles.
#include <map>

#include "engine/models/lines/lumped_network.h"
#include "engine/models/lines/modal_line.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kSmallestInductance = 1e-12;  // H per length
constexpr Real kLosslessRate = 5e5;          // R/L below which the loss is ignored,
constexpr Real kLosslessConductance = 0.01;  // when G is below this too, and G/C below the same rate.
constexpr Real kLumpedRate = 1.6e10;         // R/L above which the inductance is ignored.

struct TxlModel : DeviceModel {
  Real r = 0;
  Real l = 0;
  Real c = 0;
  Real g = 0;
  Real length = 0;

  Real Inductance() const { return Max(l, kSmallestInductance); }
  bool IsLumped() const { return r / Inductance() > kLumpedRate; }
  // A line without resistance keeps what leakage it has out of its fit, which could not follow it.
  bool IsLossless() const {
    return r / Inductance() < kLosslessRate && g < kLosslessConductance && (g / c < kLosslessRate || r <= 0);
  }
};

// Its nodes are the near end, a reference, the far end and another reference. It has no mode when a lumped network
// stands in.
struct TxlInstance : ModalLine {
  std::optional<Real> length;
};

using TxlModels = ModelList<TxlModel, TxlInstance>;

const ParamTable<TxlInstance> kTxlInstanceParams = {{"length", &TxlInstance::length}};

const ParamTable<TxlModel> kTxlModelParams = {
    {"r", &TxlModel::r},        {"l", &TxlModel::l},           {"c", &TxlModel::c},       {"g", &TxlModel::g},
    {"len", &TxlModel::length}, {"length", &TxlModel::length}, {"txl", ParamType::kFlag},
};

Real LengthOf(const TxlModel& model, const TxlInstance& txl) {
  const Real length = txl.length.value_or(model.length > 0 ? model.length : 1);
  if (length == 0) FatalError("TXL: transmission line of zero length");
  if (!(length > 0)) FatalError("%s: The length of a TXL line must be positive", txl.DisplayName());
  return length;
}

void TxlExpandLumped(TxlModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const TxlModel& model, const TxlInstance& txl) {
    if (!model.IsLumped()) return;
    const Real length = LengthOf(model, txl);
    LumpedNetwork network(circuit, txl);
    const ModelId resistors = network.AddModel(DeviceKind::kResistor, "resmod");
    const ModelId capacitors = network.AddModel(DeviceKind::kCapacitor, "capmod");
    const std::array taps = {txl.nodes[0], network.AddNode("txlnd1"), network.AddNode("txlnd2"), txl.nodes[2]};
    for (int i = 1; i <= 3; ++i) {
      network.AddElement(resistors, Format("txlres%d", i), taps[i - 1], taps[i], {"resistance", model.r * length / 3});
    }
    for (int i = 1; i <= 4; ++i) {
      const Real capacitance = model.c * length / (i == 1 || i == 4 ? 6 : 3);
      network.AddElement(capacitors, Format("txlcap%d", i), taps[i - 1], txl.nodes[1], {"capacitance", capacitance});
    }
  });
}

// The fit's poles are real and stable by construction, so it never meets a pair of complex roots.
LineWave TxlFitLine(const TxlModel& model, Real length) {
  const std::string name = FormatInstanceName(model.DisplayName());
  if (!(model.c > 0)) FatalError("TXL model %s: C must be above zero.", name);
  const LineConstants constants{model.r, model.Inductance(), model.g, model.c};
  if (model.IsLossless()) return LosslessWave(constants, length);
  if (!(model.r > 0 && model.g >= 0))
    FatalError("TXL model %s: A lossy line needs R above zero and G not below.", name);
  return FitLossyWave(constants, length);
}

void TxlSetup(TxlModels& models, SimCircuit& circuit) {
  // A fit takes milliseconds, and the lines of a bus share theirs.
  std::map<std::pair<const TxlModel*, Real>, LineWave> fits;
  ForEachInstance(models, [&](const TxlModel& model, TxlInstance& txl) {
    if (model.IsLumped()) return;
    const Real length = LengthOf(model, txl);
    auto fit = fits.find({&model, length});
    if (fit == fits.end()) fit = fits.emplace(std::pair(&model, length), TxlFitLine(model, length)).first;
    const AtBothEnds<Equation> nodes = {txl.nodes[0], txl.nodes[2]};
    const AtBothEnds<Equation> branches = {circuit.unknowns.MakeBranchEquation(txl, "branch1"),
                                           circuit.unknowns.MakeBranchEquation(txl, "branch2")};
    txl.AddConductor(circuit, nodes, branches);
    const Real leakage = model.IsLossless() ? 0 : model.g * length;
    txl.AddMode(circuit, fit->second, model.r * length, leakage, nodes, branches);
  });
}

void TxlLimitTransient(TxlModels& models, SimCircuit& circuit, TransientLimits& limits) {
  LimitModalLines(models, circuit, limits, "TXL");
}

}  // namespace

DeviceType TxlType() {
  return {
      .kind = DeviceKind::kTxl,
      .makeList = TxlModels::Make,
      .instanceParams = kTxlInstanceParams,
      .modelParams = kTxlModelParams,
      .prepare = TxlExpandLumped,
      .setup = TxlSetup,
      .isNonlinear = AlwaysNonlinear,
      .load = LoadModalLines<TxlModels>,
      .limitTransient = TxlLimitTransient,
      .accept = AcceptModalLines<TxlModels>,
      .acLoad = AcLoadModalLines<TxlModels>,
  };
}

}  // namespace orvane::ORVANE_PRECISION
