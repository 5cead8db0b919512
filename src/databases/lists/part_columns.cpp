/*
 * Builds the columns that tables of stock parts show. Small factory functions join a heading and a
 * relative width with a sort key and a function that turns a part into cell text, and
 * DatabaseColumns and SelectionColumns put these together for a kind of part. Nothing here keeps
 * state: a call returns new columns, whose text functions hold copies of what they need.
 */
#include "databases/lists/part_columns.h"

#include <cmath>

#include "foundation/format.h"
#include "foundation/numbers.h"

namespace orvane {
namespace {

using P = StockPart;
using enum PartKey;

constexpr const char* kInfinite = "infin.";
constexpr double kLargestRounding = 0.01;

// A pointer to a member can itself be called on a part, so it serves as the text function without
// a lambda.
PartColumn Words(const char* heading, int width, PartKey key, std::string P::*member) {
  return {{heading, width}, key, member};
}

PartColumn Figure(const char* heading, int width, PartKey key, std::function<std::string(const P&)> text) {
  return {{heading, width, CellStyle::kNumber}, key, std::move(text)};
}

// The stored value is multiplied by `factor` before it is printed: a tolerance of 0.05 with factor
// 100 and "%.2f" shows as 5.00. Only the pointer to `format` is captured, so the format must
// outlive the column, as a literal does.
PartColumn Number(const char* heading, int width, PartKey key, float P::*member, const char* format,
                  double factor = 1) {
  return Figure(heading, width, key, [=](const P& part) { return Format(format, part.*member * factor); });
}

// A value that its format would falsify, as "%.1f" microfarads would 470 pF, is written out.
PartColumn MicroValue(const char* heading, int width, const char* format) {
  return Figure(heading, width, kValue, [format](const P& part) {
    const double micro = part.value * 1e6;
    const std::string text = Format(format, micro);
    // The text is read back and kept if rounding moved the value by 1% at most. 470 pF is 0.00047
    // microfarads, which "%.2f" turns into 0.00, so it goes on to the longer form. The comparison
    // has to include equality, or a value of zero would fail it.
    if (std::abs(ParseDecimal(text) - micro) <= kLargestRounding * std::abs(micro)) return text;
    const std::string digits = Format("%.7f", micro);
    // Drops the zeros at the end: "0.0004700" becomes "0.00047".
    return digits.substr(0, digits.find_last_not_of('0') + 1);
  });
}

PartColumn BeadFigure(const char* heading, PartKey key, std::string (*text)(const BeadModel&, std::string_view)) {
  return Figure(heading, 70, key, [text](const P& part) { return text(part.AsBead(), kInfinite); });
}

PartColumn Maker(int width) { return Words("Mfg.", width, kManufacturer, &P::manufacturer); }
PartColumn PartNumber(int width) { return Words("Part No.", width, kPartNumber, &P::partNumber); }

std::string ResistanceText(const P& part) {
  // 4700 shows as 4.70K, while 999 still shows as 999.000.
  return part.value > 999 ? Format("%.2fK", part.value * 1e-3) : Format("%.3f", part.value);
}

std::string ParallelResistanceText(const P& part) {
  // A stored zero means that there is no parallel path, so it is shown as infinite and not as a
  // short circuit.
  return part.parallelResistance == 0 ? kInfinite : Format("%g", part.parallelResistance);
}

std::vector<PartColumn> ResistorColumns() {
  return {Figure("R[ohm]", 50, kValue, ResistanceText), Maker(60), PartNumber(90),
          Number("Power[W]", 85, kPower, &P::power, "%.3f"),
          Number("Tolerance[%]", 90, kTolerance, &P::tolerance, "%.2f", 100)};
}

}  // namespace

std::vector<PartColumn> DatabaseColumns(PartKind kind) {
  if (kind == PartKind::kResistor) return ResistorColumns();
  if (kind == PartKind::kCapacitor) {
    return {MicroValue("C[µF]", 70, "%.2f"),
            Maker(100),
            PartNumber(100),
            Words("type", 130, kType, &P::type),
            Number("Voltage", 70, kVoltageRating, &P::voltageRating, "%.1f"),
            Number("Irms[A]", 80, kCurrentRating, &P::currentRating, "%.3f"),
            Number("Rser[ohm]", 80, kSeriesResistance, &P::seriesResistance, "%.3f"),
            Number("Lser[nH]", 65, kSeriesInductance, &P::seriesInductance, "%g", 1e9)};
  }
  // Inductors and ferrite beads share this layout and differ only in the decimals of the
  // inductance.
  return {MicroValue("L[µH]", 50, kind == PartKind::kInductor ? "%.1f" : "%.3f"),
          Maker(70),
          PartNumber(90),
          Number("Ipk[A]", 70, kCurrentRating, &P::currentRating, "%.2f"),
          Number("Rser[ohm]", 65, kSeriesResistance, &P::seriesResistance, "%.6f"),
          Figure("Rpar[ohm]", 65, kParallelResistance, ParallelResistanceText),
          Number("Cpar[pF]", 65, kParallelCapacitance, &P::parallelCapacitance, "%g", 1e12)};
}

std::vector<PartColumn> SelectionColumns(PartKind kind) {
  const PartColumn peakCurrent = Number("Ipk[A]", 70, kCurrentRating, &P::currentRating, "%.3f");
  const PartColumn seriesResistance = Number("Rser[ohm]", 65, kSeriesResistance, &P::seriesResistance, "%.3f");
  switch (kind) {
    case PartKind::kCapacitor:
      return {MicroValue("C[µF]", 50, "%.1f"),
              Maker(80),
              Words("type", 80, kType, &P::type),
              PartNumber(90),
              Number("Voltage[V]", 70, kVoltageRating, &P::voltageRating, "%.1f"),
              seriesResistance};
    case PartKind::kInductor:
      return {MicroValue("L[µH]", 60, "%.1f"), Maker(110), PartNumber(110), peakCurrent, seriesResistance};
    case PartKind::kFerriteBead:
      return {MicroValue("L[µH]", 60, "%.3f"),
              Maker(110),
              PartNumber(110),
              seriesResistance,
              peakCurrent,
              BeadFigure("Z@100Mhz[ohm]", kImpedanceAt100MHz, ImpedanceAt100MHzText),
              BeadFigure("Zmax[ohm]", kMaxImpedance, MaxImpedanceText),
              BeadFigure("Freq[MHz]", kPeakFrequency, PeakFrequencyText)};
    // Resistors come here, with the same columns as in their database window.
    default: return ResistorColumns();
  }
}

}  // namespace orvane
