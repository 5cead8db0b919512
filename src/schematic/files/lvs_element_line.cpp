/*
 * Writes the fields of an element's line in an LVS netlist from the attributes of its instance.
 * LvsFields picks a writer by the element's letter, and each writer appends its fields, in the
 * order of the line, to the text of one FieldWriter; an absent attribute mostly leaves its field
 * out. The shrink factor is written into the fields as a product, not calculated. The other
 * functions tell whether an instance is removed or has a level, find the middle of its pins, and
 * throw a NetlistError for elements that LVS doesn't allow.
 */
#include "schematic/files/lvs_element_line.h"

#include <array>
#include <cctype>

#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/instance.h"
#include "schematic/files/project_element_line.h"
#include "schematic/files/sheet_netlister.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

std::string Raw(const SchSymbolInst& instance, std::string_view name) {
  return GetInstanceAttrNetlistText(instance, AttrRegistry().AttrIdFromName(name));
}

std::string Upper(const SchSymbolInst& instance, std::string_view name) { return ToUpper(Raw(instance, name)); }

// Text that is only a comment counts as absent, just like empty text.
bool Present(std::string_view text) { return !text.empty() && IsNonCommentLine(text); }

// Only the first letter counts: "Y", "yes" and "Yes please" all agree.
bool BeginsWithYes(std::string_view text) { return !text.empty() && (text[0] == 'Y' || text[0] == 'y'); }

bool HasBraces(std::string_view text) { return text.find_first_of("{}") != std::string_view::npos; }

std::string RemoveBraces(std::string text) {
  std::erase_if(text, [](char c) { return c == '{' || c == '}'; });
  return text;
}

// Collects the fields of one line. It refers to the instance and the options, which must outlive
// it.
class FieldWriter {
 public:
  FieldWriter(const SchSymbolInst& instance, const LvsLineOptions& options) : instance_(instance), options_(options) {}

  // `format` takes the text, and the shrink factor wherever it says so.
  void Field(const std::string& text, const char* plain) {
    if (Present(text)) out_ += Format(plain, text);
  }
  // `plain` has a place for the text alone, `shrunk` one more for each of `rest`. With " W=%s*%s",
  // a width of 2u and a shrink of 0.9 give " W=2u*0.9"; without a shrink, " W=%s" gives " W=2u".
  template <class... Args>
  void Shrunk(const std::string& text, const char* plain, const char* shrunk, const Args&... rest) {
    if (!Present(text)) return;
    out_ += Shrinking() ? Format(shrunk, text, rest...) : Format(plain, text);
  }
  bool Shrinking() const { return !options_.shrink.empty(); }
  const std::string& Shrink() const { return options_.shrink; }

  // Inductors and resistors: the value, grown by its tolerance in percent.
  void ValueWithDelta() {
    const std::string value = Upper(instance_, "Value");
    if (!Present(value)) return;
    const std::string delta = Upper(instance_, "LVS_Value_Delta");
    const std::string bare = RemoveBraces(value);
    // A value of {1k} and a delta of 5 give " 1K*(1+(5)/100)". The inner parentheses keep a delta
    // such as A+B whole under the division.
    out_ += delta.empty() ? Format(" %s", bare) : Format(" %s*(1+(%s)/100)", bare, delta);
  }

  std::string& Text() { return out_; }

 private:
  const SchSymbolInst& instance_;
  const LvsLineOptions& options_;
  std::string out_;
};

void WriteCapacitor(const SchSymbolInst& instance, FieldWriter& w) {
  const std::string value = Raw(instance, "Value");
  if (Present(value)) {
    w.Text() += w.Shrinking() ? Format(" %s*%s*%s", ToUpper(value), w.Shrink(), w.Shrink()) : Format(" %s", value);
  }
  w.Field(Raw(instance, "LVS_Type"), " $[%s]");
}

// The area takes the shrink twice and the perimeter, a length, once.
void WriteDiode(const SchSymbolInst& instance, FieldWriter& w) {
  w.Field(Upper(instance, "LVS_Type"), " %s");
  w.Shrunk(Upper(instance, "DArea"), " %s", " %s*%s*%s", w.Shrink(), w.Shrink());
  w.Shrunk(Upper(instance, "DPerim"), " %s", " %s*%s", w.Shrink());
  w.Field(Upper(instance, "Def_Sub"), " $SUB=%s");
}

// A shorted resistor gets a fixed small value in place of its own, without the tolerance. The
// shrink applies to the width and length, not to the value.
void WriteResistor(const SchSymbolInst& instance, FieldWriter& w) {
  if (BeginsWithYes(Raw(instance, "LVS_Short"))) {
    w.Text() += " 0.01";
  } else {
    w.ValueWithDelta();
  }
  w.Field(Raw(instance, "LVS_Type"), " $[%s]");
  w.Field(Raw(instance, "Def_Sub"), " $SUB=%s");
  w.Shrunk(Raw(instance, "Width"), " $W=%s", " $W=%s*%s", w.Shrink());
  w.Shrunk(Raw(instance, "Length"), " $L=%s", " $L=%s*%s", w.Shrink());
}

void WriteFieldEffect(const SchSymbolInst& instance, char letter, FieldWriter& w) {
  const std::string type = Raw(instance, "LVS_Type");
  w.Field(type, " %s");
  const std::string gateResize = Raw(instance, "Gate_Resize");
  // An undefined resize would leave a dangling "-".
  const std::string resize = Present(gateResize) ? gateResize : "0";
  // The resize counts only together with a shrink: a length of 0.18u, a shrink of 0.9 and a resize
  // of 0.02u give " L=(0.18u*0.9)-0.02u", but without a shrink just " L=0.18u".
  w.Shrunk(RemoveBraces(Raw(instance, "Length")), " L=%s", " L=(%s*%s)-%s", w.Shrink(), resize);
  w.Shrunk(RemoveBraces(Raw(instance, "Width")), " W=%s", " W=%s*%s", w.Shrink());
  w.Field(Upper(instance, "Multi"), " M=%s");
  // A "Y" at the start stands for the device's own type: for an M with type nch, "yes" is raised
  // to "YES" and gives " $LDD[nch]". Other text is written itself. For a J the text isn't raised,
  // so only a capital Y counts.
  const std::string ldd = letter == 'J' ? Raw(instance, "LVS_LDD") : Upper(instance, "LVS_LDD");
  if (Present(ldd)) w.Text() += Format(" $LDD[%s]", ldd.starts_with('Y') ? type : ldd);
  w.Field(Raw(instance, "SpiceLine3"), " %s");
}

// The size is given either by length and width, both of which take the resize here, or by the
// emitter area, as the options say.
void WriteBipolar(const SchSymbolInst& instance, const LvsLineOptions& options, FieldWriter& w) {
  w.Field(Upper(instance, "LVS_Type"), " %s");
  if (options.bipolarByLengthAndWidth) {
    const std::string gateResize = Raw(instance, "Gate_Resize");
    const std::string resize = Present(gateResize) ? gateResize : "0";
    w.Shrunk(RemoveBraces(Upper(instance, "Length")), " L=%s", " L=(%s*%s)-%s", w.Shrink(), resize);
    w.Shrunk(RemoveBraces(Upper(instance, "Width")), " W=%s", " W=(%s*%s)-%s", w.Shrink(), resize);
  } else {
    const std::string area = Upper(instance, "Area");
    // Braces hold an expression, which needs parentheses to be multiplied as a whole: {A+B} at 0.9
    // gives " $EA=(A+B)*(0.9*0.9)", a plain 2 gives " $EA=2*(0.9*0.9)".
    if (HasBraces(area)) {
      w.Shrunk(RemoveBraces(area), " $EA=%s", " $EA=(%s)*(%s*%s)", w.Shrink(), w.Shrink());
    } else {
      w.Shrunk(area, " $EA=%s", " $EA=%s*(%s*%s)", w.Shrink(), w.Shrink());
    }
  }
  w.Field(Upper(instance, "Multi"), " M=%s");
  w.Field(Upper(instance, "SpiceLine3"), " %s");
}

}  // namespace

bool IsLvsRemoved(const SchSymbolInst& instance) { return BeginsWithYes(Raw(instance, "LVS_Remove")); }

// Empty text, or text that begins with "N", "n" or "0", means no level. The cast is needed because
// toupper is undefined for a negative char.
bool HasLvsLevel(const SchSymbolInst& instance) {
  const std::string level = Raw(instance, "LVS_Level");
  return !level.empty() && std::toupper(static_cast<unsigned char>(level[0])) != 'N' && level[0] != '0';
}

// The mean of the pins as placed on the sheet, each coordinate cut toward zero: a sum of -3 over
// two pins gives -1. The early return also keeps the division from a count of zero; the sums are
// long long so that many large coordinates fit.
SheetPoint InstancePinCentroid(const SchSymbolInst& instance) {
  if (!instance.symbol || instance.symbol->pins.empty()) return {};
  long long x = 0;
  long long y = 0;
  for (const SymbolPin& pin : instance.symbol->pins) {
    const SheetPoint at = instance.transform.Apply(pin.point);
    x += at.x;
    y += at.y;
  }
  const auto count = static_cast<long long>(instance.symbol->pins.size());
  return {static_cast<int>(x / count), static_cast<int>(y / count)};
}

void RequireLvsCounterpart(const SchSymbolInst& instance, char letter, const std::string& elementName) {
  // A symbol of the program's own library has no cell in a layout.
  if (instance.symbol && IsLibrarySymbolInstance(instance)) {
    throw NetlistError(Format(
        "LVS Netlist Error:  Native Orvane symbols don't have an LVS equivalent.\n\nA symbol is considered native to "
        "Orvane instead of Tarnwell if it is in or under Orvane's local \nsymbol directory: \"%s\"",
        JoinPath(LibraryFolder(), "sym")));
  }
  // Comes after the check for library symbols, so LVS_Remove doesn't excuse one of those, but it
  // does excuse the kinds below.
  if (IsLvsRemoved(instance)) return;
  const char* kind = letter == 'I'   ? "Current sources"
                     : letter == 'V' ? "Voltage sources"
                     : letter == 'T' ? "Transmission devices"
                     : letter == 'A' ? "A- devices"
                                     : nullptr;
  if (kind) throw NetlistError(Format("%s: %s are not allowed in LVS netlists.", elementName, kind));
}

// None means that the letter has no fields of its own here, which differs from an empty text: a
// known letter whose attributes are all absent.
std::optional<std::string> LvsFields(const SchSymbolInst& instance, char letter, const LvsLineOptions& options) {
  FieldWriter w(instance, options);
  switch (letter) {
    case 'C': WriteCapacitor(instance, w); break;
    case 'D': WriteDiode(instance, w); break;
    case 'L':
      w.ValueWithDelta();
      w.Field(Raw(instance, "LVS_Type"), " $[%s]");
      break;
    case 'R': WriteResistor(instance, w); break;
    case 'J':
    case 'M': WriteFieldEffect(instance, letter, w); break;
    case 'Q': WriteBipolar(instance, options, w); break;
    default: return std::nullopt;
  }
  return std::move(w.Text());
}

}  // namespace orvane
