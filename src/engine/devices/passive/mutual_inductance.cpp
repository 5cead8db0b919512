// The coupling of two inductors. It only ties the windings together and checks that they can exist; each inductor then
// loads its own side of the coupling.
#include <algorithm>
#include <unordered_set>

#include "engine/devices/passive/inductor.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kTightestCoupling = 0.999999999;  // At 1 the inductance matrix would be singular.

// CheckWindingMatrix() starts its walk at `first`, which ResolveMutualCouplings() fills in. One
// end is enough, since the other is reached through the couplings.
struct MutualInstance : DeviceInstance {
  std::optional<Real> coefficient;
  std::string firstName;
  std::string secondName;
  InductorInstance* first = nullptr;
};

using MutualModels = ModelList<DeviceModel, MutualInstance>;

// Both spellings of the parameter end here. A value of 1.2 is reported and one of exactly 1 is
// not, but both are stored as 0.999999999.
bool SetCoefficient(MutualInstance& mutual, ParamValue& value, RunLog& log) {
  constexpr double kRounding = 1e-15;
  if (value.real - 1 > kRounding) log.Printf("Reducing mutual coupling coefficient from %g to 1.\n", value.real);
  if (-1 - value.real > kRounding) log.Printf("Changing mutual coupling coefficient from %g to -1.\n", value.real);
  mutual.coefficient = Clamp(value.real, -kTightestCoupling, kTightestCoupling);
  return true;
}

const ParamTable<MutualInstance> kMutualParams = {
    {"k", ParamType::kReal, SetCoefficient},
    {"coefficient", ParamType::kReal, SetCoefficient},
    {"inductor1", &MutualInstance::firstName, ParamType::kInstanceName},
    {"inductor2", &MutualInstance::secondName, ParamType::kInstanceName},
};

InductorInstance& FindWinding(const MutualInstance& mutual, const std::string& name, const SimCircuit& circuit) {
  auto* inductor = circuit.devices.FindInstance<InductorInstance>(name, DeviceKind::kInductor);
  if (inductor == nullptr) {
    FatalError(circuit.IsShortedElement(name) ? "%s: coupling to shorted-out(ignored) inductor %s."
                                              : "%s: coupling to non-existent inductor %s.",
               mutual.DisplayName(), FormatInstanceName(name));
  }
  if (inductor->m == 0) {
    FatalError("%s: Coupled to inductor %s with zero mfactor.", mutual.DisplayName(), inductor->DisplayName());
  }
  // The record's existence proves nothing yet: a temperature coefficient alone creates one as
  // well. Only an expression or a core parameter makes the winding non-linear.
  if (const NonlinearWinding* winding = inductor->nonlinear.get(); winding && (winding->fluxExpr || winding->hasCore)) {
    FatalError("%s: Mutual inductance statements aren't supported between %s inductors: %s", mutual.DisplayName(),
               winding->fluxExpr ? "arbitrary" : "non-linear", inductor->DisplayName());
  }
  return *inductor;
}

// Compares addresses, not names. The result points into the vector, so it holds only until another
// coupling is added to this inductor.
const Coupling* FindCoupling(const InductorInstance& inductor, const InductorInstance& other) {
  const auto found = std::ranges::find(inductor.couplings, &other, &Coupling::other);
  return found != inductor.couplings.end() ? &*found : nullptr;
}

// Coupled inductors take the branch form, so this must precede their set-up.
void Couple(InductorInstance& inductor, const InductorInstance& other, Real coefficient, SimCircuit& circuit) {
  const Equation own = circuit.FindBranch(inductor.name);
  inductor.couplings.push_back({&other, coefficient});
  inductor.couplings.back().stamp.Bind(circuit, own, circuit.FindBranch(other.name));
}

void ResolveMutualCouplings(MutualModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, MutualInstance& mutual) {
    InductorInstance& first = FindWinding(mutual, mutual.firstName, circuit);
    InductorInstance& second = FindWinding(mutual, mutual.secondName, circuit);
    if (!mutual.coefficient) FatalError("%s: Missing mutual inductance value", mutual.DisplayName());
    // Looking in one list is enough, because each pair is entered in both. A second statement that
    // names the same inductors in the opposite order is caught too.
    if (FindCoupling(first, second)) {
      FatalError("Mutual inductance between Inductors \"%s\" and \"%s\" is multiply defined.", first.DisplayName(),
                 second.DisplayName());
    }
    Couple(first, second, *mutual.coefficient, circuit);
    Couple(second, first, *mutual.coefficient, circuit);
    mutual.first = &first;
  });
}

using Windings = std::vector<const InductorInstance*>;

// The windings that are linked with `start`, directly or through others; none when it has been seen before.
Windings CollectTransformer(const InductorInstance& start, std::unordered_set<const InductorInstance*>& seen) {
  // The list is also the queue of the walk, so it grows while it is read and has to be indexed: an
  // iterator would not survive a reallocation. As `seen` outlives the call, each transformer is
  // returned once. With L1-L2 and L2-L3 coupled, a start at L1 yields all three, and a later start
  // at L2 yields none.
  Windings windings;
  if (seen.insert(&start).second) windings.push_back(&start);
  for (size_t i = 0; i < windings.size(); ++i) {
    for (const Coupling& coupling : windings[i]->couplings) {
      if (coupling.coefficient != 0 && seen.insert(coupling.other).second) windings.push_back(coupling.other);
    }
  }
  return windings;
}

// Row by row, without the part above the diagonal.
using Triangle = std::vector<std::vector<Real>>;

// Windings that are linked only through others get a 0 here. With 0.9 for L1-L2 and for L2-L3 but
// no L1-L3, the rows are {1}, {0.9, 1} and {0, 0.9, 1}.
Triangle CouplingMatrix(const Windings& windings) {
  Triangle matrix(windings.size());
  for (size_t row = 0; row < windings.size(); ++row) {
    for (size_t column = 0; column < row; ++column) {
      const Coupling* coupling = FindCoupling(*windings[row], *windings[column]);
      matrix[row].push_back(coupling ? coupling->coefficient : 0);
    }
    matrix[row].push_back(1);
  }
  return matrix;
}

bool HasEqualCouplings(const Triangle& matrix) {
  return std::ranges::all_of(matrix, [&](const std::vector<Real>& row) {
    // The last entry of a row is the diagonal and is left out, which leaves the first row empty.
    // Reading matrix[1][0] needs two windings or more; the caller sees to that.
    return std::all_of(row.begin(), row.end() - 1, [&](Real coefficient) { return coefficient == matrix[1][0]; });
  });
}

// Some set of currents would store a negative energy: Cholesky's factorisation of the matrix breaks down. The margin
// forgives what the limit on the coefficients has taken from perfectly coupled windings.
bool HasNegativeEigenvalue(Triangle matrix) {
  // Added to each pivot, which amounts to factorising the matrix with its diagonal raised by this
  // much. For three windings it is 6e-9.
  const Real margin = 2 * (1 - kTightestCoupling) * static_cast<Real>(matrix.size());
  for (size_t row = 0; row < matrix.size(); ++row) {
    for (size_t column = 0; column <= row; ++column) {
      Real rest = matrix[row][column];
      for (size_t k = 0; k < column; ++k) rest -= matrix[row][k] * matrix[column][k];
      // This must come before the root and the division by it. For the rows {1}, {0.9, 1} and {0,
      // 0.9, 1} the pivots are 1, 0.19 and 1 - 0.81 / 0.19 = -3.26, so the third one ends the
      // search.
      if (column == row && rest + margin <= 0) return true;
      matrix[row][column] = column == row ? std::sqrt(rest + margin) : rest / matrix[column][column];
    }
  }
  return false;
}

[[noreturn]] void ReportNonPhysicalWinding(Windings windings) {
  // Sorting makes the message independent of the order in which the walk met the windings. The
  // list is a copy, so the caller's stays as it was.
  std::ranges::sort(windings, {}, &InductorInstance::name);
  std::string sentence;
  std::string card;
  for (const InductorInstance* winding : windings) {
    if (!sentence.empty()) sentence += winding == windings.back() ? " and " : ", ";
    sentence += winding->DisplayName();
    card += winding->DisplayName() + " ";
  }
  FatalError(
      "The inductors %s comprise a transformer with a non-physical winding possibility.\n"
      "Note that it's usually less error prone to simply use a single K-statement of the form\n  K1 %s1.",
      sentence, card);
}

void CheckWindingMatrix(MutualModels& models, SimCircuit&) {
  std::unordered_set<const InductorInstance*> seen;
  ForEachInstance(models, [&](const DeviceModel&, const MutualInstance& mutual) {
    const Windings windings = CollectTransformer(*mutual.first, seen);
    // A pair needs no test: its coefficient was clamped to less than 1 in magnitude, so 1 - k² is
    // positive. Transformers that an earlier statement has already brought up come back empty and
    // leave here too.
    if (windings.size() < 3) return;
    const Triangle matrix = CouplingMatrix(windings);
    if (!HasEqualCouplings(matrix) && HasNegativeEigenvalue(matrix)) ReportNonPhysicalWinding(windings);
  });
}

}  // namespace

// The check relies on `prepare` having entered the couplings of all statements. With a link still
// absent, a transformer would look like two smaller ones.
DeviceType MutualInductanceType() {
  return {
      .kind = DeviceKind::kMutualInductance,
      .makeList = MutualModels::Make,
      .instanceParams = kMutualParams,
      .prepare = ResolveMutualCouplings,
      .setup = CheckWindingMatrix,
  };
}

}  // namespace orvane::ORVANE_PRECISION
