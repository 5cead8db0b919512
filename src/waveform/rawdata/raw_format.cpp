/*
 * Turns the words and numbers of a raw file's header into flags and variables, and a whole
 * RawHeader back into text. One table of flag words serves both parsing and formatting, so a flag
 * added there is read and written alike. MakeRawVariable rewrites the name first, derives the
 * short name from the result and then looks the type up for its quantity, unit and owner.
 * FormatRawHeader ends with the line after which the values begin, so nothing may be appended to
 * its text but values.
 */
#include "waveform/rawdata/raw_format.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "foundation/encoding.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

// In the order in which they are written.
constexpr std::pair<std::string_view, bool RawFlags::*> kFlagWords[] = {
    {"real", &RawFlags::real},
    {"complex", &RawFlags::complex},
    {"forward", &RawFlags::forward},
    {"reverse", &RawFlags::reverse},
    {"linear", &RawFlags::linear},
    {"log", &RawFlags::log},
    {"double", &RawFlags::doubles},
    {"stepped", &RawFlags::stepped},
    {"nocompression", &RawFlags::noCompression},
    {"fastaccess", &RawFlags::fastAccess},
};

struct VariableType {
  std::string_view word;
  Quantity quantity;
  std::string_view unit;
  VariableOwner owner = VariableOwner::kCircuit;
};

// Matched without regard to case by MakeRawVariable. The units are literals, so the view that a
// RawVariable keeps of one stays valid for the life of the program.
constexpr VariableType kVariableTypes[] = {
    {"time", Quantity::kTime, "s"},
    {"voltage", Quantity::kVoltage, "V"},
    {"current", Quantity::kCurrent, "A"},
    {"device_voltage", Quantity::kVoltage, "V", VariableOwner::kDevice},
    {"device_current", Quantity::kCurrent, "A", VariableOwner::kDevice},
    {"subckt_voltage", Quantity::kVoltage, "V", VariableOwner::kSubcircuit},
    {"subckt_current", Quantity::kCurrent, "A", VariableOwner::kSubcircuit},
    {"frequency", Quantity::kFrequency, "Hz"},
    {"temperature", Quantity::kTemperature, "°C"},
    {"impedance", Quantity::kImpedance, "ohm"},
    {"conductance", Quantity::kConductance, "ohm-1"},
    {"transfer", Quantity::kTransfer, ""},
    {"s-parameter", Quantity::kNetworkParameter, ""},
    {"h-parameter", Quantity::kNetworkParameter, ""},
};

// Compared as prefixes, in this order: a plot name may go on after the words given here.
constexpr std::pair<std::string_view, AnalysisKindOfData> kPlotNames[] = {
    {"AC Analysis", AnalysisKindOfData::kAc},
    {"acan", AnalysisKindOfData::kAc},
    {"DC transfer characteristic", AnalysisKindOfData::kDc},
    {"Operating Point", AnalysisKindOfData::kOp},
    {"Transient Analysis", AnalysisKindOfData::kTran},
    {"Transfer Function", AnalysisKindOfData::kTf},
    {"Noise Spectral Density", AnalysisKindOfData::kNoise},
};

// The last # splits the name: vampmeter_x#branch loses its prefix, then stem x and tail #branch
// give I(x), and q1#internal2 gives Int2(q1). A name without # has an empty tail and is returned
// as it is, apart from the prefix.
std::string FullName(std::string_view name) {
  constexpr std::string_view kMeterPrefix = "vampmeter_";
  constexpr std::string_view kInternal = "#internal";
  if (IsPrefixNoCase(kMeterPrefix, name)) name.remove_prefix(kMeterPrefix.size());
  const std::string_view stem = name.substr(0, name.rfind('#'));
  const std::string_view tail = name.substr(stem.size());
  if (tail == "#branch") return Format("I(%s)", stem);
  if (tail.starts_with(kInternal)) return Format("Int%s(%s)", tail.substr(kInternal.size()), stem);
  return std::string(name);
}

// Takes off a wrapper of one letter: V(Out) gives out. In Ic(Q1) the second character is no
// bracket, so the whole name is kept, as ic(q1).
std::string ShortName(std::string_view name) {
  if (name.size() < 2 || name[1] != '(') return ToLower(name);
  name.remove_prefix(2);
  return ToLower(name.substr(0, name.rfind(')')));
}

std::string FormatFlags(const RawFlags& flags) {
  std::string text;
  for (const auto& [word, flag] : kFlagWords) {
    // Each word brings its own leading blank, which is why the header's format has none after
    // "Flags:".
    if (flags.*flag) text.append(" ").append(word);
  }
  return text;
}

}  // namespace

// In the ordinary form the field spans two lines, as the offset has a line of its own. Both widths
// are minimums that a rewritten count has to fit for the text to keep its length.
std::string FormatPointCount(std::int64_t count, double offset, bool icCapMode) {
  return icCapMode ? Format("%-8d", count) : Format("%12d\nOffset: %25.16e", count, offset);
}

double ParseStoredNumber(std::string_view text) {
  text = TrimLeft(text);
  // std::from_chars takes neither leading blanks nor a plus sign, and does not depend on the
  // locale. When it fails, also because the number is out of range, it leaves the value at 0.
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

RawFlags ParseRawFlags(std::string_view words) {
  RawFlags flags;
  while (!IsBlank(words)) {
    const std::string_view given = NextGroupedToken(words);
    // The flags are or-ed, so a word that matches no row changes nothing and a repeated one does
    // no harm.
    for (const auto& [word, flag] : kFlagWords) flags.*flag |= EqualsNoCase(word, given);
  }
  // Data that is not complex is real even if the line does not say so: "forward log" sets real,
  // forward and log.
  flags.real |= !flags.complex;
  return flags;
}

RawVariable MakeRawVariable(std::string_view name, std::string_view type) {
  RawVariable variable = {.name = FullName(name), .type = std::string(type)};
  // Taken from the rewritten name, so that q1#branch becomes I(q1) and then q1.
  variable.shortName = ShortName(variable.name);
  for (const VariableType& row : kVariableTypes) {
    // A type that is in no row keeps kOther, an empty unit and the circuit as owner.
    if (!EqualsNoCase(row.word, type)) continue;
    variable.unit = row.unit;
    variable.quantity = row.quantity;
    variable.owner = row.owner;
  }
  return variable;
}

bool IsNetworkParameterName(std::string_view text) {
  // Five characters are enough for the longest beginning, "zout(". S21(v1) is cut to "s21(v",
  // whose letter, two port digits and bracket pass the last test; S31( fails, as ports are 1 or 2.
  const std::string head = ToLower(text.substr(0, 5));
  constexpr std::string_view kPortNames[] = {"zin(", "zout(", "yin(", "yout("};
  if (std::ranges::any_of(kPortNames, [&](std::string_view name) { return head.starts_with(name); })) return true;
  const auto isPort = [](char c) { return c == '1' || c == '2'; };
  return head.size() >= 4 && head.find_first_of("szyh") == 0 && isPort(head[1]) && isPort(head[2]) && head[3] == '(';
}

AnalysisKindOfData RawHeader::Analysis() const {
  for (const auto& [name, kind] : kPlotNames) {
    if (IsPrefixNoCase(name, plotName)) return kind;
  }
  return AnalysisKindOfData::kAny;
}

std::string FormatRawHeader(const RawHeader& header) {
  std::string text = Format("Title: %s\nDate: %s\nPlotname: %s\n", header.title, header.date, header.plotName);
  if (!header.output.empty()) AppendFormat(text, "Output: %s\n", header.output);
  if (!header.outputReference.empty()) AppendFormat(text, "Output Reference: %s\n", header.outputReference);
  AppendFormat(text, "Flags:%s\nNo. Variables: %d\n", FormatFlags(header.flags), header.variables.size());
  // Without the IC-CAP mode the count brings the "Offset:" line with it.
  AppendFormat(text, "No. Points: %s\n", FormatPointCount(header.pointCount, header.offset));
  AppendFormat(text, "Command: %s\n", kRawCommandText);
  if (header.baudRate != 0 || header.eyeDiagramDelay != 0) {
    AppendFormat(text, "Baudrate: %.15g\nEye Diagram delay: %.15g\n", header.baudRate, header.eyeDiagramDelay);
  }
  for (const std::string& line : header.backannotations) AppendFormat(text, "Backannotation: %s\n", line);
  text += "Variables:\n";
  for (size_t index = 0; const RawVariable& variable : header.variables) {
    // The index counts from 0 without gaps, which RawReader checks line by line. The type goes out
    // as it was given, not as the table spells it.
    AppendFormat(text, "\t%d\t%s\t%s\n", index++, variable.name, variable.type);
  }
  return EncodeText(text + (header.textValues ? "Values:\n" : "Binary:\n"));
}

}  // namespace orvane
