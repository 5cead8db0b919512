/*
 * Turns the instances of a sheet into two tables of text: a bill of materials and an efficiency
 * report. Both pick their parts by the prefix letter, make a row of tab-separated columns for
 * each, and put the rows in natural order below the headings. The efficiency report goes through
 * all parts before it writes its first line, since the totals stand above the rows. It needs
 * simulation results stored on the instances, whereas the bill of materials works from their
 * attributes. Either report is empty when no part qualifies.
 */
#include "schematic/files/part_reports.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "databases/parts/model_library.h"
#include "foundation/format.h"
#include "foundation/natural_order.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/tokens.h"
#include "schematic/files/instance.h"
#include "schematic/files/instance_results.h"
#include "schematic/files/net_names.h"
#include "schematic/files/value_text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Shown for a maker or part number that is not given. DescribePart also compares with it to see
// whether a maker is still wanted.
constexpr std::string_view kNone = "--";
constexpr std::string_view kLineEnd = "\r\n";
constexpr int kFixedPitchFont = 2;

// Natural order, and where that sees no difference, the order of the letters without regard to case.
void SortRows(std::vector<std::string>::iterator first, std::vector<std::string>::iterator last) {
  // The rows begin with the reference, so R2 comes before R10. The sort is stable, so rows that
  // compare equal keep the order of the sheet.
  std::stable_sort(first, last, [](const std::string& a, const std::string& b) {
    const int natural = CompareNatural(a, b);
    return natural != 0 ? natural < 0 : ToLower(a) < ToLower(b);
  });
}

std::string NonEmptyOr(std::optional<std::string> text, std::string_view otherwise) {
  // An attribute that is present but empty counts as one that is missing.
  return text && !text->empty() ? *std::move(text) : std::string(otherwise);
}

// The value as a number in the unit; a text such as {R} as it stands.
std::string ValueText(std::string_view value, std::string_view unit) {
  // A length of 0 means that the text does not start with a number. Otherwise the row shows the
  // number alone, and what follows it in the value is left out.
  const ScannedNumber number = ScanScaledNumber(value, CurrentNumberStyle().accept3k4Notation);
  return number.length == 0 ? std::string(value) : FormatNumber(number.value, unit);
}

// Gives 0 for a missing key, so callers read 0 as "not given".
double KeyNumber(std::string_view keys, std::string_view key) {
  const std::optional<std::string> text = GetSpiceLineAttr(keys, key);
  return text ? ParseScaledValue(*text) : 0;
}

// The makers of the models of the four libraries, read once for each report.
class ModelMakers {
 public:
  // Diodes are looked up once, without a polarity; the other kinds are tried as N and then as P.
  // An entry that names no maker does not end the search, so the second polarity can still supply
  // one.
  std::optional<std::string> Of(ModelKind kind, std::string_view model) {
    for (const ModelPolarity polarity : {ModelPolarity::kN, ModelPolarity::kP}) {
      if (kind == ModelKind::kDiode && polarity == ModelPolarity::kP) break;
      const ModelPolarity read = kind == ModelKind::kDiode ? ModelPolarity::kNone : polarity;
      // The slot is made before the file is read, so each pair of kind and polarity is read at
      // most once, and only when a part asks for it.
      auto [entries, isNew] = libraries_.try_emplace({kind, read});
      if (isNew) entries->second = ReadModelFile(kind, StandardDatabasePath(ModelExtension(kind)), read);
      const ModelEntry* entry = FindModel(entries->second, model);
      if (entry && !entry->manufacturer.empty()) return entry->manufacturer;
    }
    return std::nullopt;
  }

 private:
  // The polarity is part of the key because one file is read separately for its N and its P
  // models.
  std::map<std::pair<ModelKind, ModelPolarity>, ModelEntries> libraries_;
};

struct BomRow {
  std::string maker;
  std::string partNumber;
  std::string description;
};

void DescribeCapacitor(const SchSymbolInst& instance, std::string_view value, std::string_view keys, BomRow& row) {
  row.description = "capacitor, " + ValueText(value, "F");
  if (const double voltage = KeyNumber(keys, "V"); voltage != 0) row.description += ", " + FormatNumber(voltage, "V");
  const double multiplier = GetInstanceMultiplier(instance);
  // 0 stands for no multiplier, and 1 would tell the reader nothing.
  if (multiplier == 0 || multiplier == 1) return;
  // A multiplier of 2 is shown as a count, (×2), while 2.5 cannot be a number of parts and is
  // shown as (m=2.5).
  const bool isWhole = multiplier > 0 && multiplier == std::floor(multiplier);
  row.description +=
      isWhole ? Format(", (\u00d7%d)", static_cast<long long>(multiplier)) : Format(", (m=%g)", multiplier);
}

void DescribeResistor(std::string_view value, std::string_view keys, BomRow& row) {
  row.description = "resistor, " + ValueText(value, "");
  if (const std::string tolerance = GetSpiceLineAttrWord(keys, "tol").value_or(""); !tolerance.empty()) {
    // The sign is added only where the text lacks one: both "5" and "5%" are shown as 5%.
    row.description += ", " + tolerance + (tolerance.find('%') == kNotFound ? "%" : "");
  }
  if (const std::string power = GetSpiceLineAttrWord(keys, "pwr").value_or(""); !power.empty()) {
    // "0.25" becomes 0.25W, while a text that already holds a W, such as 100mW, is left alone.
    row.description += ", " + power + (power.find_first_of("Ww") == kNotFound ? "W" : "");
  }
}

BomRow DescribePart(const SchSymbolInst& instance, ModelMakers& makers) {
  const std::string keys = GetInstanceAttrNetlistText(instance, AttrIds().spiceLine);
  const std::string value = GetInstanceAttrNetlistText(instance, AttrIds().value);
  BomRow row{NonEmptyOr(GetSpiceLineQuotedAttr(keys, "mfg"), kNone),
             NonEmptyOr(GetSpiceLineQuotedAttr(keys, "pn"), kNone), ""};
  // The value of a semiconductor is its model name, which takes the place of a "pn" key. A maker
  // given by the "mfg" key wins, and the model library is asked only when there is none.
  const auto semiconductor = [&](ModelKind kind, std::string_view description) {
    row.partNumber = value;
    if (row.maker == kNone) row.maker = makers.Of(kind, value).value_or(row.maker);
    row.description = description;
  };
  switch (GetInstancePrefix(instance)) {
    case 'C': DescribeCapacitor(instance, value, keys, row); break;
    case 'L':
      row.description = "inductor, " + ValueText(value, "H");
      if (const double peak = KeyNumber(keys, "Ipk"); peak != 0) row.description += ", " + FormatNumber(peak, "A pk");
      break;
    case 'R': DescribeResistor(value, keys, row); break;
    case 'D': semiconductor(ModelKind::kDiode, "diode"); break;
    case 'Q': semiconductor(ModelKind::kBipolar, "bipolar transistor"); break;
    case 'M': semiconductor(ModelKind::kMosfet, "MOSFET"); break;
    case 'J': semiconductor(ModelKind::kJfet, "JFET"); break;
    case 'X': {
      const bool isOurs = NormalizePartNumber(value).has_value();
      // Replaces the whole row, so the "mfg" and "pn" keys have no effect on an X part.
      row = {isOurs ? "Brennick" : "(unknown)", value, isOurs ? "integrated circuit" : "(unknown 3rd party model)"};
      break;
    }
    case 'Z':
      row.partNumber = value;
      row.description = "GasFET";
      break;
    default: break;
  }
  return row;
}

// The sums of a report over the parts of the sheet.
struct PowerSums {
  double inputPower = 0;
  double inputVoltage = 0;  // Of the source that delivers the most power, not of one that merely drives a gate.
  // Empty until the first source is seen, so that even a source that takes power sets the input
  // voltage when it is the only one.
  std::optional<double> inputDelivery;
  double outputPower = 0;
  double outputVoltage = 0;
  double dissipation = 0;
  double energy = 0;
};

std::string PadForSchematicFont(const std::string& text) {
  constexpr int kColumnWidth = 6;
  return LiveSettings().schematicFont == kFixedPitchFont ? PadNumber(kColumnWidth, text)
                                                         : PadNumberProportional(kColumnWidth, text);
}

std::string Column(double value, std::string_view unit, char prefix) {
  return PadForSchematicFont(FormatNumber(value, unit, prefix, 0));
}

// The row of a part that takes power, or none for a source or the load.
std::optional<std::string> AddToSums(const SchSymbolInst& instance, PowerSums& sums) {
  const PowerTableEntry& power = *instance.results->power;
  const PortStatistics& first = power.ports.front();
  const char letter = GetInstancePrefix(instance);
  if (letter == 'V') {
    // Power that a part takes is positive, so a source with an average of -10 W adds 10 W to the
    // input.
    sums.inputPower -= power.averagePower;
    // With a 12 V source that delivers 10 W and a gate drive that delivers 0.1 W, the input
    // voltage is 12 V, whichever comes first.
    if (!sums.inputDelivery || -power.averagePower > *sums.inputDelivery) {
      sums.inputDelivery = -power.averagePower;
      sums.inputVoltage = first.voltage.average;
    }
    sums.energy += power.energy;
    return std::nullopt;
  }
  // The load is a current source, or a resistor named Rload in any case. The power of several
  // loads adds up, while the output voltage is that of the last one.
  if (letter == 'I' || (letter == 'R' && EqualsNoCase(GetInstName(instance), "Rload"))) {
    sums.outputPower += power.averagePower;
    sums.outputVoltage = first.voltage.average;
    return std::nullopt;
  }
  sums.energy += power.energy;
  sums.dissipation += power.averagePower;
  const auto peakOf = [](const PortStatistics& port) {
    // A current that swings between -3 A and 2 A has a peak of 3 A.
    return std::max(std::abs(port.current.maximum), std::abs(port.current.minimum));
  };
  double rms = first.current.rms;
  double peak = peakOf(first);
  char prefix = 'm';
  // An M part shows the current of its first port alone. For the others the highest RMS and the
  // highest peak are found separately and may belong to different ports.
  if (letter != 'M') {
    for (const PortStatistics& port : power.ports) {
      rms = std::max(rms, port.current.rms);
      peak = std::max(peak, peakOf(port));
    }
    // Below 1 mW the dissipation is shown in microwatts; M parts stay with milliwatts.
    if (power.averagePower < 1e-3) prefix = 'u';
  }
  return Format("%s\t%s\t%s\t%s\r\n", GetInstName(instance), Column(rms, "A", 'm'), Column(peak, "A", 'm'),
                Column(power.averagePower, "W", prefix));
}

std::string EfficiencyLine(const PowerSums& sums) {
  // The base is what the parts and the load take, not the sum of the sources: 9 W of output and 1
  // W of dissipation give 90.0%. A sum of 0 is answered with a dash, as it cannot be divided by.
  const double delivered = sums.dissipation + sums.outputPower;
  if (delivered == 0) return "Efficiency: -\r\n";
  return Format("Efficiency: %.1f%%\r\n", 100 * sums.outputPower / delivered);
}

}  // namespace

bool IsBomPart(const SchSymbolInst& instance) {
  const char letter = GetInstancePrefix(instance);
  return letter != kNoSpiceLetter && std::string_view("RCLDJQMXZ").find(letter) != kNotFound;
}

std::vector<std::string> BuildBillOfMaterials(const SchematicSheet& sheet) {
  std::vector<std::string> rows{"Ref.\tMfg.\tPart No.\tDescription\r\n"};
  ModelMakers makers;
  for (const SchSymbolInst& instance : sheet.instances) {
    if (!IsBomPart(instance)) continue;
    const BomRow row = DescribePart(instance, makers);
    rows.push_back(Format("%s\t%s\t%s\t%s\r\n", GetInstName(instance), row.maker, row.partNumber, row.description));
  }
  if (rows.size() == 1) return {};
  // The sort starts after the first row, so that the heading stays on top.
  if (rows.size() > 3) SortRows(rows.begin() + 1, rows.end());
  return rows;
}

// Searches five attributes joined by spaces, so the multiplier may stand in any of them. Keys come
// first, in the order m, mfact, mfactor, and one that is not positive is passed over. Returns 0
// when nothing is found.
double GetInstanceMultiplier(const SchSymbolInst& instance) {
  const WellKnownAttrIds& ids = AttrIds();
  std::string fields;
  for (const int id : {ids.spiceModel, ids.value, ids.value2, ids.spiceLine, ids.spiceLine2}) {
    if (!fields.empty()) fields += ' ';
    fields += GetInstanceAttrNetlistText(instance, id);
  }
  for (const std::string_view key : {"m", "mfact", "mfactor"}) {
    if (const double multiplier = KeyNumber(fields, key); multiplier > 0) return multiplier;
  }
  for (const std::string_view word : SplitWords(fields)) {
    // A word such as x3 means 3. The digit after the x is required, so that a name which merely
    // begins with x is not taken for a multiplier.
    if (word.size() > 1 && (word[0] == 'X' || word[0] == 'x') && IsDigit(word[1])) return ParseDecimal(word.substr(1));
  }
  return 0;
}

bool IsEfficiencyPart(const SchSymbolInst& instance) {
  const char letter = GetInstancePrefix(instance);
  // The order of the tests guards the pointers, and AddToSums relies on all three of them holding.
  const bool hasResults = instance.results && instance.results->power && !instance.results->power->ports.empty();
  return hasResults && letter != kNoSpiceLetter && std::string_view("RCLDQMJXVIKABEFGHSW").find(letter) != kNotFound;
}

// Goes by the first current source that has a symbol. When the first of its pins is on ground, the
// report puts a minus before the output voltage.
bool IsOutputSourceGrounded(const SchematicSheet& sheet) {
  const auto source = std::ranges::find_if(sheet.instances, [](const SchSymbolInst& instance) {
    return instance.symbol && GetInstancePrefix(instance) == 'I';
  });
  return source != sheet.instances.end() && source->pinNets.size() >= 2 && IsGroundNetName(source->pinNets[0]);
}

std::vector<std::string> BuildEfficiencyReport(const SchematicSheet& sheet) {
  PowerSums sums;
  std::vector<std::string> parts;
  // Kept apart from the rows, because sources and loads count as parts but add no row: a sheet
  // with only those still gets its totals.
  bool anyPart = false;
  for (const SchSymbolInst& instance : sheet.instances) {
    if (!IsEfficiencyPart(instance)) continue;
    anyPart = true;
    if (std::optional<std::string> row = AddToSums(instance, sums)) parts.push_back(*std::move(row));
  }
  if (!anyPart) return {};
  SortRows(parts.begin(), parts.end());

  const bool fixedPitch = LiveSettings().schematicFont == kFixedPitchFont;
  const bool withCheckSum = LiveSettings().showCheckSum;
  const double timeBase = sheet.runTimeBase;
  // This sum is what the report shows as the input, so it agrees with the efficiency line. The
  // measured power of the sources enters only the check value.
  const double delivered = sums.dissipation + sums.outputPower;
  // Without a window the change of stored energy has no rate, and the check values are shown as dashes.
  const double energyRate = timeBase > 0 ? sums.energy / timeBase : 0;
  const auto number = [&](double value) { return timeBase > 0 ? Format("%g", value) : std::string("-"); };
  const std::string input = FormatNumber(delivered, "W", kAutoPrefix, -2);
  const std::string inputVoltage = FormatNumber(sums.inputVoltage, "V", kAutoPrefix, -2);
  const std::string output = FormatNumber(sums.outputPower, "W", kAutoPrefix, -2);
  const char sign = IsOutputSourceGrounded(sheet) ? '-' : ' ';
  const std::string outputVoltage = FormatNumber(sums.outputVoltage, "V", kAutoPrefix, -2);
  // What the sources deliver beyond the power taken and the rate of stored energy. With 10.5 W
  // delivered, 10 W taken and 0.5 W going into storage it is 0; a value far from 0 means that the
  // sums do not balance.
  const std::string check = number(sums.inputPower - (delivered + energyRate));

  std::vector<std::string> rows{EfficiencyLine(sums), std::string(kLineEnd)};
  if (!withCheckSum) {
    // The two fonts get different numbers of spaces, because a proportional font has narrower
    // blanks and would not line up with the same padding.
    rows.push_back(Format(fixedPitch ? "    Input: %s @ %s\r\n" : "         Input: %s @ %s\r\n", input, inputVoltage));
    rows.push_back(Format(fixedPitch ? "   Output: %s @%s%s\r\n" : "      Output: %s @%s%s\r\n", output,
                          std::string(1, sign), outputVoltage));
  } else {
    rows.push_back(Format(fixedPitch ? "    Input: %s @ %s   checksum:%s dEdt:%s\r\n"
                                     : "         Input: %s @ %s       checksum:%s  dEdt:%s\r\n",
                          input, inputVoltage, check, number(energyRate)));
    rows.push_back(Format(fixedPitch ? "   Output: %s @%s%s    dt:%s\r\n" : "      Output: %s @%s%s         dt:%s\r\n",
                          output, std::string(1, sign), outputVoltage, Format("%g", timeBase)));
  }
  rows.push_back(std::string(kLineEnd));
  rows.push_back(fixedPitch ? "Ref.\tIrms\tIpeak\tDissipation\r\n" : "Ref.\t      Irms\t    Ipeak\t Dissipation\r\n");
  // The rows are moved out, so `parts` must not be read after this loop.
  for (std::string& part : parts) rows.push_back(std::move(part));
  return rows;
}

}  // namespace orvane
