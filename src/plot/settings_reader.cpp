/*
 * Finds the section of one plot in a settings text and fills a ViewSettings from it, line by line.
 * ReadSection counts braces to tell which pane a "key: value" line belongs to, and hands the value
 * as a FieldScanner to ReadSectionKey or ReadPaneKey, which passes it on to the reader for that
 * key. Npanes has to come before the first pane's block, since it creates the panes that later
 * keys fill in. A false from one of these readers ends the reading and becomes the syntax error
 * message.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "foundation/numbers.h"
#include "foundation/text.h"
#include "plot/settings_file.h"
#include "plot/settings_format.h"

namespace orvane {
namespace {

using namespace plot_settings;

constexpr const char* kSyntaxError = "Plot setup file syntax Error";

// Far beyond any real window, and small enough that a damaged file cannot exhaust memory.
constexpr int kMostPanes = 1000;
constexpr int kMostTraces = 100000;
constexpr int kMostDecimals = 20;
constexpr int kMostEyePeriods = 1000000;
constexpr std::size_t kLongestAxisName = 255;

// Reads the fields of one value from left to right. After the first mismatch every read fails and stores nothing.
class FieldScanner {
 public:
  explicit FieldScanner(std::string_view text) : text_(text) {}

  bool Ok() const { return ok_; }
  bool AtEnd() const { return position_ == text_.size(); }
  std::string_view Rest() const { return std::string_view(text_).substr(position_); }

  // Skip and Until also move after a mismatch and cannot cause one. When nothing is found,
  // std::min turns npos into the end of the text, which position_ must not pass.
  FieldScanner& Skip(std::string_view characters) {
    position_ = std::min(text_.find_first_not_of(characters, position_), text_.size());
    return *this;
  }

  FieldScanner& Expect(std::string_view literal) {
    ok_ = ok_ && Rest().starts_with(literal);
    if (ok_) position_ += literal.size();
    return *this;
  }

  std::string Until(std::string_view ends) {
    const std::size_t start = position_;
    position_ = std::min(text_.find_first_of(ends, position_), text_.size());
    return text_.substr(start, position_ - start);
  }

  FieldScanner& Number(double& value) {
    const ScannedNumber read = ScanDecimal(Rest());
    if (Advance(read.length) && Require(std::isfinite(read.value))) value = read.value;
    return *this;
  }

  // An integer or an enum, which must lie between 0 and `most`.
  template <class T>
  FieldScanner& Integer(T& value, std::type_identity_t<T> most) {
    const ScannedNumber read = ScanDecimal(Rest());
    // The range is tested before the cast, because converting a number that int cannot hold is
    // undefined. A fraction is cut off afterwards: with a limit of 3, 2.7 gives 2, but 3.5 is
    // refused.
    const bool inRange = read.value >= 0 && read.value <= static_cast<int>(most);
    if (Advance(read.length) && Require(inRange)) value = static_cast<T>(static_cast<int>(read.value));
    return *this;
  }

  FieldScanner& Flag(bool& value) {
    double number = 0;
    if (Number(number).Ok()) value = number != 0;
    return *this;
  }

  FieldScanner& Point(DataPoint& point) {
    return Skip(" \t").Expect("(").Number(point.x).Expect(",").Number(point.y).Expect(")");
  }

  // "('m',"
  FieldScanner& Prefix(char& prefix) {
    // Without the test for the end, the step over the prefix could put position_ past the text,
    // and the next Rest() would throw.
    if (!Expect("('").Require(!AtEnd())) return *this;
    const std::size_t micro = MicroSignLength(Rest());
    prefix = micro ? 'u' : text_[position_] == kAutoPrefixMark ? kAutoPrefix : text_[position_];
    position_ += micro ? micro : 1;
    return Expect("',");
  }

  // "1,-0.5,0.1,1.5"
  FieldScanner& DecimalsAndLimits(PlotAxisState& axis) {
    Integer(axis.decimals, kMostDecimals).Expect(",").Number(axis.minimum);
    return Expect(",").Number(axis.tick).Expect(",").Number(axis.maximum);
  }

  // The text between the next two double quotes.
  std::optional<std::string> Quoted() {
    Until("\"");
    std::string text = Expect("\"").Until("\"");
    return Expect("\"").Ok() ? std::optional(std::move(text)) : std::nullopt;
  }

 private:
  bool Require(bool condition) { return ok_ = ok_ && condition; }

  bool Advance(std::size_t length) {
    if (Require(length > 0)) position_ += length;
    return ok_;
  }

  // A copy of its own, so a function that takes the scanner by value can move on without shifting
  // its caller's position.
  std::string text_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

long LeadingInteger(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// The keys that a pane's block leaves out stand for these.
PaneSettings BlankPane() {
  PaneSettings pane;
  // The writer leaves out the keys of parts that are off, so these must start as off, or a hidden
  // curve would come back after loading.
  pane.display = {.magnitude = false, .phase = false, .real = false, .imaginary = false};
  pane.xAxis = PlotAxisState::Blank();
  pane.axes.fill(pane.xAxis);
  return pane;
}

// Takes a value such as `2 {0,0,"V(a)"} {65537,1,"V(b)"}`: the count, then the flags, axis and
// text of each trace. 65537 is 0x10001, which means colour 1, fixed, kind 0. A list shorter than
// its count is accepted, and a count of zero or less leaves no traces.
bool ReadTraces(PaneSettings& pane, FieldScanner value) {
  const long count = LeadingInteger(value.Until(" \t"));
  if (count > kMostTraces) return false;
  pane.traces.clear();
  for (long i = 0; i < count && !value.Skip(" \t{").AtEnd(); ++i) {
    // The writer prints the flags as a signed int, so a word with its top bit set is negative in
    // the text. The conversion to unsigned restores it.
    const auto flags = static_cast<std::uint32_t>(LeadingInteger(value.Until(" \t,")));
    const long axis = LeadingInteger(value.Skip(" \t,").Until(" \t,"));
    if (axis < 0 || axis >= kMaxAxes || (flags & kColourMask) >= kWaveColourCount) return false;
    PlotTrace& trace = pane.traces.emplace_back();
    trace.text = value.Skip(" \t,\"").Until("\"");
    trace.kind = flags & ~(kColourMask | kFixedColourBit);
    trace.style = {static_cast<int>(flags & kColourMask), (flags & kFixedColourBit) != 0};
    trace.axis = static_cast<int>(axis);
    value.Skip(" \t\"}");
  }
  return true;
}

// Takes the entry that already has this name, or else claims an unused one. When no entry is free,
// the value is dropped without an error.
bool ReadAxisState(PaneSettings& pane, const std::string& name, std::string_view value) {
  PlotAxisState* state = pane.FindAxisState(name);
  if (!state) state = pane.FindAxisState(PlotAxisState::kUnused);
  if (!state) return true;
  state->name = name;
  return name.size() <= kLongestAxisName && ParsePlotAxisState(*state, value);
}

bool ReadShape(PaneSettings& pane, ShapeKind kind, FieldScanner value) {
  const auto axis = value.Quoted();
  if (!axis) return true;
  PlotShape& shape = pane.shapes.emplace_back();
  shape.kind = kind;
  shape.axis = *axis;
  value.Integer(shape.colour, kWaveColourCount - 1).Integer(shape.penStyle, PlotShape::kPenStyleCount - 1);
  return value.Point(shape.first).Point(shape.second).Ok();
}

// The semicolon is looked for behind the quoted name, so one inside the name does not count. In
// `"V" 3 (0.1,2) ;peak; left` the text is `peak; left`. The search does not move the scanner,
// which then reads the colour and the anchor.
bool ReadText(PaneSettings& pane, FieldScanner value) {
  const auto axis = value.Quoted();
  const std::size_t semicolon = value.Rest().find(';');
  if (!axis || semicolon == std::string_view::npos) return true;
  PlotText& text = pane.texts.emplace_back();
  text.axis = *axis;
  text.text = value.Rest().substr(semicolon + 1);
  return value.Integer(text.colour, kWaveColourCount - 1).Point(text.anchor).Ok();
}

bool* FlagOfKey(PaneSettings& pane, std::string_view key) {
  const std::pair<std::string_view, bool*> flags[] = {
      {"LargePixels", &pane.markDataPoints}, {"GridStyle", &pane.grid},
      {"PltMag", &pane.display.magnitude},   {"PltDel", &pane.display.groupDelay},
      {"PltReal", &pane.display.real},       {"PltImag", &pane.display.imaginary},
      {"EyeDiagram", &pane.eye.available},   {"DontViewEyeDiag", &pane.eye.suppressed}};
  for (const auto& [name, flag] : flags) {
    if (EqualsNoCase(key, name)) return flag;
  }
  return nullptr;
}

// The keys whose value may be empty, and which then change nothing.
bool ReadOption(PaneSettings& pane, std::string_view key, FieldScanner value) {
  const auto is = [&](std::string_view name) { return EqualsNoCase(key, name); };
  if (value.AtEnd()) return true;
  if (bool* flag = FlagOfKey(pane, key)) return value.Flag(*flag).Ok();
  if (is("Representation") || is("Nyquist")) {
    return value.Integer(pane.display.representation, Representation::kCartesian).Ok();
  }
  if (is("NeyeDiagPeriods")) return value.Integer(pane.eye.periods, kMostEyePeriods).Ok();
  if (is("EyeDiagPeriod")) return value.Number(pane.eye.period).Ok() && pane.eye.period >= 0;
  if (is("EyeDiagDelay")) return value.Number(pane.eye.delay).Ok();
  if (is("PltPhi")) {
    if (!value.Flag(pane.display.phase).Ok()) return false;
    // The second number is optional: after "1" alone, the failure of this read is ignored and
    // phaseWrapped keeps its value.
    value.Flag(pane.display.phaseWrapped);
  }
  return true;
}

// False for a bad value. Unknown keys are passed over.
bool ReadPaneKey(PaneSettings& pane, std::string_view key, FieldScanner value) {
  const auto is = [&](std::string_view name) { return EqualsNoCase(key, name); };
  if (is("traces")) return ReadTraces(pane, value);
  if (is("Parametric")) {
    pane.xExpression = value.Skip(" \t\"").Until("\"");
    return true;
  }
  // These keys hold the short form "('m',1,-0.5,0.1,1.5)", without a scale. The scales of the same
  // axes come from the Log key.
  if (is("X") || is("Y[0]") || is("Y[1]")) {
    PlotAxisState& axis = is("X") ? pane.xAxis : pane.axes[is("Y[0]") ? 0 : 1];
    return value.Prefix(axis.prefix).DecimalsAndLimits(axis).Ok();
  }
  if (is("Volts") || is("Amps")) return ReadAxisState(pane, is("Volts") ? "V" : "A", value.Rest());
  if (is("Units")) {
    const auto name = value.Quoted();
    return name && ReadAxisState(pane, *name, value.Skip(" \t").Rest());
  }
  if (is("Log")) {
    value.Integer(pane.xAxis.scale, AxisScale::kLog).Integer(pane.axes[0].scale, AxisScale::kDecibel);
    return value.Integer(pane.axes[1].scale, AxisScale::kDecibel).Ok();
  }
  if (is("Text")) return ReadText(pane, value);
  for (const ShapeKind kind : kShapeKinds) {
    if (is(kShapeKeys[static_cast<int>(kind)])) return ReadShape(pane, kind, value);
  }
  return ReadOption(pane, key, value);
}

// Npanes replaces the panes with blank ones, and zero or less gives none, which ReadSection
// reports as an error. The active pane is held to kMostPanes and not to the number of panes, so it
// may lie beyond the last one.
bool ReadSectionKey(ViewSettings& settings, std::string_view key, const FieldScanner& value) {
  const long number = LeadingInteger(std::string(value.Rest()));
  if (EqualsNoCase(key, "Npanes")) {
    if (number > kMostPanes) return false;
    settings.panes.assign(std::max(number, 0L), BlankPane());
  } else if (EqualsNoCase(key, "Active Pane")) {
    settings.activePane = static_cast<int>(std::clamp<long>(number, 0, kMostPanes));
  }
  return true;
}

// Reads from the line after a section's header to the brace that closes it, or to the end of the file.
template <class LineIterator>
bool ReadSection(ViewSettings& settings, LineIterator line, LineIterator end) {
  // For two panes the depth runs 1, 2, 1, 2, 1, 0 while closedBlocks rises to 3. Keys at depth 1
  // belong to the section until the first block closes. Inside a block, closedBlocks is the index
  // of its pane, and blocks beyond Npanes are passed over.
  int depth = 0;
  std::size_t closedBlocks = 0;
  for (; line != end; ++line) {
    FieldScanner fields(*line);
    const std::string_view rest = fields.Skip(" \t").Rest();
    if (rest.starts_with('{')) {
      ++depth;
    } else if (rest.starts_with('}')) {
      ++closedBlocks;
      if (--depth <= 0) break;
    } else if (!rest.starts_with(';') && !rest.starts_with('*') && rest.find(':') != std::string_view::npos) {
      const std::string key(TrimBlanks(fields.Until(":")));
      fields.Skip(": \t");
      if (depth == 1 && closedBlocks == 0) {
        if (!ReadSectionKey(settings, key, fields)) return false;
      } else if (closedBlocks < settings.panes.size()) {
        if (!ReadPaneKey(settings.panes[closedBlocks], key, fields)) return false;
      }
    }
  }
  return !settings.panes.empty();
}

}  // namespace

bool ParsePlotAxisState(PlotAxisState& state, std::string_view text) {
  FieldScanner fields(text);
  fields.Prefix(state.prefix).Integer(state.scale, AxisScale::kDecibel).Expect(",");
  return fields.Flag(state.linearTicks).Expect(",").DecimalsAndLimits(state).Ok();
}

std::optional<std::string> ReadPlotSettings(ViewSettings& settings, std::string_view text, std::string_view plotName) {
  // The old settings are gone even when a message is returned, and after a syntax error `settings`
  // may be filled in part.
  settings = {};
  const auto lines = SplitLines(text);
  const auto header = std::ranges::find_if(lines, [&](std::string_view line) { return StartsSection(line, plotName); });
  if (header != lines.end()) {
    if (ReadSection(settings, header + 1, lines.end())) return std::nullopt;
    return kSyntaxError;
  }
  // A text without a single header is not taken for a settings file, so it gives the syntax error
  // and not the message about a missing section.
  const bool hasSections = std::ranges::any_of(lines, [](std::string_view line) { return line.starts_with('['); });
  return hasSections ? "No plot setting available for a " + std::string(plotName) : kSyntaxError;
}

}  // namespace orvane
