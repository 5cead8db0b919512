// The CPL line: up to 15 coupled lossy conductors over ground. Ideal transformers at both ends take the conductors to
// the modes of the lossless line, and each mode is a single lossy line.
#include "engine/models/lines/modal_line.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kSmallestResistance = 1e-4;  // Ω per length
constexpr Real kLeakagePerGmin = 0.01;
// A conductor without resistance but with this much leakage, in S per length, has an admittance that rises without
// bound toward DC, which no few poles can follow.
constexpr Real kLeakageNeedingLoss = 0.01;
constexpr Wide kHintOfLoss = 1e-7;
constexpr Wide kLargestLumpedShare = 0.25;  // Of a mode's impedance.

// Each vector is the upper triangle of a symmetric matrix, row by row.
struct CplModel : DeviceModel {
  std::vector<Real> r;
  std::vector<Real> l;
  std::vector<Real> g;
  std::vector<Real> c;
  Real length = 0;
};

// Its nodes are the near ends, a reference, the far ends and another reference.
struct CplInstance : ModalLine {
  std::vector<Equation> moreNodes;
  std::optional<Real> length;
};

using CplModels = ModelList<CplModel, CplInstance>;

const ParamTable<CplInstance> kCplInstanceParams = {{"length", &CplInstance::length}};

const ParamTable<CplModel> kCplModelParams = {
    {"r", &CplModel::r}, {"l", &CplModel::l},           {"c", &CplModel::c},
    {"g", &CplModel::g}, {"length", &CplModel::length}, {"cpl", ParamType::kFlag},
};

// Symmetric, and per unit of length.
struct CplMatrices {
  SquareMatrix r;
  SquareMatrix l;
  SquareMatrix g;
  SquareMatrix c;
};

CplMatrices Unpack(const CplModel& model, int conductors) {
  const auto unpack = [&](const std::vector<Real>& packed, char name, Real smallest = -kInfinity) {
    const size_t needed = conductors * (conductors + 1) / 2;
    if (packed.size() < needed) {
      FatalError("Coupled transmission line model \"%s\" needs %d values of %c for %d conductor(s), but has %d",
                 model.name, needed, name, conductors, packed.size());
    }
    SquareMatrix matrix(conductors);
    auto next = packed.begin();
    for (int i = 0; i < conductors; ++i) {
      for (int j = i; j < conductors; ++j) matrix(i, j) = matrix(j, i) = Max(*next++, smallest);
    }
    return matrix;
  };
  if (model.r.empty())
    FatalError("Missing resistance per length of coupled transmission line model \"%s\"", model.DisplayName());
  CplMatrices line = {.r = unpack(model.r, 'R'),
                      .l = unpack(model.l, 'L'),
                      .g = model.g.empty() ? SquareMatrix(conductors) : unpack(model.g, 'G'),
                      .c = unpack(model.c, 'C')};
  for (int i = 0; i < conductors; ++i) {
    if (line.g(i, i) < 0 || (line.r(i, i) <= 0 && line.g(i, i) >= kLeakageNeedingLoss)) {
      FatalError("CPL model %s: A lossy line needs R above zero and G not below.", FormatInstanceName(model.DisplayName()));
    }
  }
  line.r = unpack(model.r, 'R', kSmallestResistance);
  return line;
}

SquareMatrix RootOfCapacitance(const SquareMatrix& capacitance) {
  const auto [values, vectors] = JacobiEigen(capacitance);
  SquareMatrix roots(capacitance.size());
  for (int i = 0; i < roots.size(); ++i) {
    if (!(values[i] > 0)) FatalError("The capacitance matrix of the multiconductor system is not positive definite.");
    roots(i, i) = std::sqrt(values[i]);
  }
  return vectors * roots * vectors.Transposed();
}

// The modes' voltages are `toModes` times the conductors', and the conductors' currents its transpose times the modes'.
struct Modes {
  SquareMatrix toModes;
  CplMatrices line;  // In terms of the modes, in which L and C are diagonal.
};

Modes CplModalDecomposition(const CplMatrices& line) {
  // Among modes of one speed any basis would do; a hint of loss picks the one that the loss keeps apart.
  const SquareMatrix series = line.l.PlusScaled(kHintOfLoss * line.l(0, 0) / line.r(0, 0), line.r);
  const SquareMatrix root = RootOfCapacitance(line.c);
  SquareMatrix to = JacobiEigen(root * series * root).vectors.Transposed() * root;
  const SquareMatrix squares = to * to.Transposed();
  for (int mode = 0; mode < to.size(); ++mode) {
    for (int i = 0; i < to.size(); ++i) to(mode, i) /= std::sqrt(squares(mode, mode));
  }
  const std::optional<SquareMatrix> from = to.Inverse();
  if (!from) FatalError("Can not choose a pivot in the CPL matrix inversion");

  const auto seriesOfModes = [&](const SquareMatrix& matrix) { return to * matrix * to.Transposed(); };
  const auto shuntOfModes = [&](const SquareMatrix& matrix) { return from->Transposed() * matrix * *from; };
  return {to, {seriesOfModes(line.r), seriesOfModes(line.l), shuntOfModes(line.g), shuntOfModes(line.c)}};
}

class CplBuilder {
 public:
  CplBuilder(const CplModel& model, CplInstance& cpl, SimCircuit& circuit)
      : cpl_(cpl),
        circuit_(circuit),
        nodes_(ConductorEnds(cpl)),
        size_(static_cast<int>(nodes_.size())),
        length_(cpl.length.value_or(model.length > 0 ? model.length : 1)),
        line_(Unpack(model, size_)),
        modes_(CplModalDecomposition(line_)) {}

  void Build() {
    if (length_ == 0) FatalError("%s: A coupled line can not have zero length", cpl_.DisplayName());
    for (int i = 0; i < size_; ++i) {
      branches_.push_back(MakeUnknowns("branch", i));
      modeVoltages_.push_back(MakeUnknowns("vmode", i));
      modeCurrents_.push_back(MakeUnknowns("imode", i));
      AddConductor(i);
      AddMode(i);
    }
    for (const int end : {0, 1}) AddTransformer(end);
  }

 private:
  using Ends = std::vector<AtBothEnds<Equation>>;

  static Ends ConductorEnds(const CplInstance& cpl) {
    std::vector<Equation> all(cpl.nodes.begin(), std::ranges::find(cpl.nodes, kNoTerminal));
    all.insert(all.end(), cpl.moreNodes.begin(), cpl.moreNodes.end());
    Ends ends;
    for (size_t i = 0; i + 1 < all.size() / 2; ++i) ends.push_back({all[i], all[all.size() / 2 + i]});
    return ends;
  }

  AtBothEnds<Equation> MakeUnknowns(std::string_view stem, int index) {
    const auto make = [&](int end) {
      return circuit_.unknowns.MakeBranchEquation(cpl_, Format("%s%d_%d", stem, end, index));
    };
    return {make(1), make(2)};
  }

  void AddConductor(int i) {
    cpl_.AddConductor(circuit_, nodes_[i], branches_[i]);
    const Real leakage = kLeakagePerGmin * circuit_.options.gmin;
    for (const Equation row : nodes_[i]) {
      for (const Equation column : nodes_[i]) cpl_.AddFactor(circuit_, row, column, leakage, leakage);
    }
  }

  void AddMode(int mode) {
    const auto& [r, l, g, c] = modes_.line;
    if (!(l(mode, mode) > 0)) FatalError("A mode frequency is not positive.");
    const LineConstants constants{std::max<Wide>(r(mode, mode), kHintOfLoss * kSmallestResistance), l(mode, mode),
                                  std::max<Wide>(g(mode, mode), 0), c(mode, mode)};
    const LineWave wave = FitLossyWave(constants, length_);
    if (wave.delay * 1e12 < circuit_.maxStep) FatalError("Tau of coupled lines is larger than max time step");
    cpl_.AddMode(circuit_, wave, static_cast<Real>(r(mode, mode) * length_), modeVoltages_[mode], modeCurrents_[mode]);

    for (int other = 0; other < mode; ++other) {
      if (std::abs(r(mode, other)) * length_ * wave.admittance.direct < kLargestLumpedShare) continue;
      circuit_.log.Notice(
          "WARNING: %s: The loss couples the modes strongly. Several shorter lines would be more exact.\n",
          cpl_.DisplayName());
      break;
    }
  }

  // The loss that couples one mode to another is lumped here, half at each end. At DC the conductors have only their
  // own resistances.
  void AddTransformer(int end) {
    const SquareMatrix& to = modes_.toModes;
    SquareMatrix ownResistances(size_);
    for (int i = 0; i < size_; ++i) ownResistances(i, i) = line_.r(i, i);
    SquareMatrix dcResistance = to * ownResistances * to.Transposed();
    SquareMatrix resistance = modes_.line.r;
    SquareMatrix conductance = modes_.line.g;
    for (int mode = 0; mode < size_; ++mode) {
      dcResistance(mode, mode) -= resistance(mode, mode);
      resistance(mode, mode) = conductance(mode, mode) = 0;
    }
    conductance = to.Transposed() * conductance * to;

    const auto add = [&](const AtBothEnds<Equation>& row, const AtBothEnds<Equation>& column, Wide atDc,
                         Wide inTransient) {
      cpl_.AddFactor(circuit_, row[end], column[end], static_cast<Real>(atDc), static_cast<Real>(inTransient));
    };
    for (int i = 0; i < size_; ++i) {
      add(modeVoltages_[i], modeVoltages_[i], -1, -1);
      add(branches_[i], branches_[i], -1, -1);
      for (int j = 0; j < size_; ++j) {
        add(modeVoltages_[i], nodes_[j], to(i, j), to(i, j));
        add(modeVoltages_[i], modeCurrents_[j], -dcResistance(i, j) * length_ / 2, -resistance(i, j) * length_ / 2);
        add(branches_[i], modeCurrents_[j], to(j, i), to(j, i));
        add(branches_[i], nodes_[j], 0, conductance(i, j) * length_ / 2);
      }
    }
  }

  CplInstance& cpl_;
  SimCircuit& circuit_;
  Ends nodes_;
  int size_;
  Real length_;
  CplMatrices line_;
  Modes modes_;
  Ends branches_;
  Ends modeVoltages_;
  Ends modeCurrents_;
};

void CplSetup(CplModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const CplModel& model, CplInstance& cpl) { CplBuilder(model, cpl, circuit).Build(); });
}

void CplLimitTransient(CplModels& models, SimCircuit& circuit, TransientLimits& limits) {
  LimitModalLines(models, circuit, limits, "CPL");
}

}  // namespace

DeviceType CplType() {
  return {
      .kind = DeviceKind::kCpl,
      .makeList = CplModels::Make,
      .instanceParams = kCplInstanceParams,
      .modelParams = kCplModelParams,
      .setup = CplSetup,
      .isNonlinear = AlwaysNonlinear,
      .load = LoadModalLines<CplModels>,
      .limitTransient = CplLimitTransient,
      .accept = AcceptModalLines<CplModels>,
      .acLoad = AcLoadModalLines<CplModels>,
  };
}

}  // namespace orvane::ORVANE_PRECISION
