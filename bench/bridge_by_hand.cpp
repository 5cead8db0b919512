// The diode bridge of bench/instructions written out by hand, as the least that its 50,000 time points could cost: the
// same equations, the second-order backward difference with the same fixed step, two Newton iterations a point as the
// simulator takes them, the error estimate of the capacitor, and each point stored. Nothing general is left: three
// unknowns in fixed places, a dense elimination, no limiting of the junctions' steps.
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kThermalVoltage = 0.025865;
constexpr double kSaturation = 1e-9;
constexpr double kGmin = 1e-12;

struct Junction {
  double current;
  double conductance;
};

Junction Diode(double voltage) {
  const double exponential = kSaturation * std::exp(voltage / kThermalVoltage);
  return {exponential - kSaturation + kGmin * voltage, exponential / kThermalVoltage + kGmin};
}

// Solves a·x = b in place for three unknowns.
void Solve(double a[3][3], double b[3]) {
  for (int k = 0; k < 3; ++k) {
    for (int i = k + 1; i < 3; ++i) {
      const double factor = a[i][k] / a[k][k];
      for (int j = k + 1; j < 3; ++j) a[i][j] -= factor * a[k][j];
      b[i] -= factor * b[k];
    }
  }
  for (int k = 2; k >= 0; --k) {
    for (int j = k + 1; j < 3; ++j) b[k] -= a[k][j] * b[j];
    b[k] /= a[k][k];
  }
}

}  // namespace

int main() {
  constexpr double kRs = 10, kRl = 1000, kRg = 1e6, kC = 100e-6, kStep = 1e-6;
  constexpr int kPoints = 50000;
  std::vector<double> stored;
  stored.reserve(2 * kPoints);
  double va = 0, vp = 0, vn = 0;  // Nodes a, p and n; s is the source's, and out follows p − n.
  double charge[2] = {0, 0};      // Of the capacitor, one and two points back.
  double largestError = 0;
  for (int point = 1; point <= kPoints; ++point) {
    const double time = point * kStep;
    const double vs = 20 * std::sin(2 * kPi * 50 * time);
    for (int iteration = 0; iteration < 2; ++iteration) {
      // The currents out of a, p and n, and their slopes.
      const Junction d1 = Diode(va - vp), d2 = Diode(-vp), d3 = Diode(vn - va), d4 = Diode(vn);
      const double vc = vp - vn;
      const double gc = 1.5 * kC / kStep;
      const double ic = (1.5 * kC * vc - 2 * charge[0] + 0.5 * charge[1]) / kStep;
      double f[3] = {(va - vs) / kRs + d1.current - d3.current, -d1.current - d2.current + ic + vc / kRl,
                     d3.current + d4.current - ic - vc / kRl + vn / kRg};
      double j[3][3] = {
          {1 / kRs + d1.conductance + d3.conductance, -d1.conductance, -d3.conductance},
          {-d1.conductance, d1.conductance + d2.conductance + gc + 1 / kRl, -gc - 1 / kRl},
          {-d3.conductance, -gc - 1 / kRl, d3.conductance + d4.conductance + gc + 1 / kRl + 1 / kRg},
      };
      Solve(j, f);
      va -= f[0];
      vp -= f[1];
      vn -= f[2];
    }
    // The local error of the charge, which the step control would weigh.
    const double now = kC * (vp - vn);
    const double error = std::abs(now - 2 * charge[0] + charge[1]) / 3;
    charge[1] = charge[0];
    charge[0] = now;
    largestError = error > largestError ? error : largestError;
    stored.push_back(time);
    stored.push_back(vp - vn);
  }
  std::printf("V(out) at the end %.6f, largest charge error %.3g\n", stored.back(), largestError);
}
