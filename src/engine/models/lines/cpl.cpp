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
// The loss that couples the modes is lumped at the ends of sections of the line, short enough that what is lumped in
// each is at most this share of a mode's impedance.
constexpr Wide kLargestLumpedShare = 0.05;
constexpr int kMostSections = 32;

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
        ends_(ConductorEnds(cpl)),
        size_(static_cast<int>(ends_.size())),
        length_(cpl.length.value_or(model.length > 0 ? model.length : 1)),
        line_(Unpack(model, size_)),
        modes_(CplModalDecomposition(line_)) {}

  void Build() {
    if (length_ == 0) FatalError("%s: A coupled line can not have zero length", cpl_.DisplayName());
    const int sections = CountSections();
    sectionLength_ = length_ / sections;
    FitModes();
    for (int section = 0; section < sections; ++section) {
      Section parts;
      for (int i = 0; i < size_; ++i) {
        const Equation near = section == 0 ? ends_[i][0] : previousFar_[i];
        const Equation far = section + 1 == sections
                                 ? ends_[i][1]
                                 : circuit_.unknowns.MakeInternalNode(cpl_, Format("junction%d_%d", i, section + 1));
        parts.nodes.push_back({near, far});
        parts.branches.push_back(MakeUnknowns("branch", i, section));
        parts.modeVoltages.push_back(MakeUnknowns("vmode", i, section));
        parts.modeCurrents.push_back(MakeUnknowns("imode", i, section));
        AddConductor(parts, i);
        AddMode(parts, i);
      }
      for (const int end : {0, 1}) AddTransformer(parts, end);
      previousFar_.clear();
      for (const auto& nodes : parts.nodes) previousFar_.push_back(nodes[1]);
    }
  }

 private:
  using Ends = std::vector<AtBothEnds<Equation>>;

  // The unknowns of one section of the line, by conductor or mode.
  struct Section {
    Ends nodes;
    Ends branches;
    Ends modeVoltages;
    Ends modeCurrents;
  };

  static Ends ConductorEnds(const CplInstance& cpl) {
    std::vector<Equation> all(cpl.nodes.begin(), std::ranges::find(cpl.nodes, kNoTerminal));
    all.insert(all.end(), cpl.moreNodes.begin(), cpl.moreNodes.end());
    Ends ends;
    for (size_t i = 0; i + 1 < all.size() / 2; ++i) ends.push_back({all[i], all[all.size() / 2 + i]});
    return ends;
  }

  // How strongly the loss couples the modes: its share of their impedances over the whole line.
  int CountSections() const {
    const auto& [r, l, g, c] = modes_.line;
    Wide share = 0;
    for (int mode = 0; mode < size_; ++mode) {
      if (!(l(mode, mode) > 0)) FatalError("A mode frequency is not positive.");
      const Wide admittance = std::sqrt(c(mode, mode) / l(mode, mode));
      for (int other = 0; other < size_; ++other) {
        if (other == mode) continue;
        share = std::max(share, std::abs(r(mode, other)) * length_ * admittance);
        share = std::max(share, std::abs(g(mode, other)) * length_ / admittance);
      }
    }
    const Wide sections = std::ceil(share / kLargestLumpedShare);
    if (sections > kMostSections) {
      circuit_.log.Notice(
          "WARNING: %s: The loss couples the modes strongly. Several shorter lines would be more exact.\n",
          cpl_.DisplayName());
    }
    return static_cast<int>(std::clamp<Wide>(sections, 1, kMostSections));
  }

  // Every section of a mode has the same responses.
  void FitModes() {
    const auto& [r, l, g, c] = modes_.line;
    for (int mode = 0; mode < size_; ++mode) {
      const LineConstants constants{std::max<Wide>(r(mode, mode), kHintOfLoss * kSmallestResistance), l(mode, mode),
                                    std::max<Wide>(g(mode, mode), 0), c(mode, mode)};
      waves_.push_back(FitLossyWave(constants, sectionLength_));
      if (waves_.back().delay * 1e12 < circuit_.maxStep) FatalError("Tau of coupled lines is larger than max time step");
    }
  }

  AtBothEnds<Equation> MakeUnknowns(std::string_view stem, int index, int section) {
    const auto make = [&](int end) {
      const std::string suffix = section == 0 ? Format("%s%d_%d", stem, end, index)
                                              : Format("%s%d_%d_%d", stem, end, index, section);
      return circuit_.unknowns.MakeBranchEquation(cpl_, suffix);
    };
    return {make(1), make(2)};
  }

  void AddConductor(const Section& parts, int i) {
    cpl_.AddConductor(circuit_, parts.nodes[i], parts.branches[i]);
    const Real leakage = kLeakagePerGmin * circuit_.options.gmin;
    for (const Equation row : parts.nodes[i]) {
      for (const Equation column : parts.nodes[i]) cpl_.AddFactor(circuit_, row, column, leakage, leakage);
    }
  }

  void AddMode(const Section& parts, int mode) {
    const auto& [r, l, g, c] = modes_.line;
    cpl_.AddMode(circuit_, waves_[mode], static_cast<Real>(r(mode, mode) * sectionLength_),
                 static_cast<Real>(std::max<Wide>(g(mode, mode), 0) * sectionLength_), parts.modeVoltages[mode],
                 parts.modeCurrents[mode]);
  }

  // The loss that couples one mode to another is lumped here, half at each end of a section. At DC the conductors have
  // only their own resistances, and the leakage is that of the transient.
  void AddTransformer(const Section& parts, int end) {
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

    const Wide half = sectionLength_ / 2;
    const auto add = [&](const AtBothEnds<Equation>& row, const AtBothEnds<Equation>& column, Wide atDc,
                         Wide inTransient) {
      cpl_.AddFactor(circuit_, row[end], column[end], static_cast<Real>(atDc), static_cast<Real>(inTransient));
    };
    for (int i = 0; i < size_; ++i) {
      add(parts.modeVoltages[i], parts.modeVoltages[i], -1, -1);
      add(parts.branches[i], parts.branches[i], -1, -1);
      for (int j = 0; j < size_; ++j) {
        add(parts.modeVoltages[i], parts.nodes[j], to(i, j), to(i, j));
        add(parts.modeVoltages[i], parts.modeCurrents[j], -dcResistance(i, j) * half, -resistance(i, j) * half);
        add(parts.branches[i], parts.modeCurrents[j], to(j, i), to(j, i));
        add(parts.branches[i], parts.nodes[j], conductance(i, j) * half, conductance(i, j) * half);
      }
    }
  }

  CplInstance& cpl_;
  SimCircuit& circuit_;
  Ends ends_;
  int size_;
  Real length_;
  Real sectionLength_ = 0;
  CplMatrices line_;
  Modes modes_;
  std::vector<LineWave> waves_;  // By mode.
  std::vector<Equation> previousFar_;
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
