/*
 * Builds the text that follows the nodes in a design environment cell's line. ProjectFields picks
 * by letter which attributes are written and in what order; a ProjectFieldWriter reads each from
 * the instance, skips those with nothing to write, and appends the others to one string. Each
 * piece brings its own leading blank, so a skipped attribute leaves no gap. The shrink and resize
 * are passed in, but WriteScaledParameter reads the live project's mode, so the result depends on
 * both.
 */
#include "schematic/files/project_element_line.h"

#include <tuple>

#include "expr/expression_extent.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/attr_expression_check.h"
#include "schematic/files/instance.h"
#include "schematic/files/value_text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

std::string Raw(const SchSymbolInst& instance, std::string_view name) {
  return GetInstanceAttrNetlistText(instance, AttrRegistry().AttrIdFromName(name));
}

bool Present(std::string_view text) { return !text.empty() && IsNonCommentLine(text); }

bool HasBraces(std::string_view text) { return text.find_first_of("{}") != std::string_view::npos; }

// "mil" is tested apart because its last letter is not in the list, and "µ" as a string because it
// can take more than one byte, which back() would split.
bool EndsInScaleLetter(std::string_view value) {
  if (value.empty()) return false;
  if (value.size() >= 3 && EqualsNoCase(value.substr(value.size() - 3), "mil")) return true;
  return value.ends_with("µ") || std::string_view("fpnumkgt%FPNUMKGT").find(value.back()) != std::string_view::npos;
}

// The value without the braces that enclose all of it, in parentheses when it is more than one operand.
std::string Inner(std::string_view value) {
  std::string_view inner = value;
  // The first brace must close at the very end: "{W}" gives W and "{W*2}" gives (W*2), but
  // "{a}+{b}" keeps its braces and becomes ({a}+{b}). The parentheses make a factor that the
  // caller appends apply to the whole value.
  if (value.starts_with('{') && FindMatchingBracket(value) == value.size() - 1)
    inner = value.substr(1, value.size() - 2);
  return inner.find_first_of("+-*/ %^&()[]{}<>=") == std::string_view::npos ? std::string(inner)
                                                                            : Format("(%s)", inner);
}

// Appends fields in the order of the calls. It keeps references to the instance and the scaling,
// so both must outlive it.
class ProjectFieldWriter {
 public:
  ProjectFieldWriter(const SchSymbolInst& instance, const DesignScaling& scaling)
      : instance_(instance), scaling_(scaling) {}

  bool Shrinking() const { return !scaling_.shrink.empty(); }

  void Field(std::string_view name, const char* format = " %s") {
    if (const std::string text = Raw(instance_, name); Present(text)) out_ += Format(format, text);
  }
  // With shrinking, `shrunk` takes the text and the shrink twice.
  void Scaled(std::string_view name, const char* shrunk) {
    const std::string text = Raw(instance_, name);
    if (!Present(text)) return;
    out_ += Shrinking() ? Format(shrunk, text, scaling_.shrink, scaling_.shrink) : Format(" %s", text);
  }
  void Parameter(std::string_view name, std::string_view parameter, std::string_view unit) {
    if (const std::string text = Raw(instance_, name); Present(text))
      out_ += WriteScaledParameter(parameter, text, unit);
  }
  // Stricter than Parameter, which writes whatever text is present: a value that
  // IsNonzeroAttrValue rejects is left out.
  void NonzeroParameter(std::string_view name, std::string_view parameter, std::string_view unit) {
    if (const std::string text = Raw(instance_, name); IsNonzeroAttrValue(text)) {
      out_ += WriteScaledParameter(parameter, text, unit);
    }
  }
  void Nonzero(std::string_view name, const char* format) {
    if (const std::string text = Raw(instance_, name); IsNonzeroAttrValue(text)) {
      out_ += Format(format, BraceWrapParenValue(text));
    }
  }
  // Length and perimeters grow by the resize, widths and areas only shrink.
  void ShrunkLength(std::string_view name, const char* format) {
    if (const std::string text = Raw(instance_, name); IsNonzeroAttrValue(text)) {
      out_ += Format(format, text, scaling_.shrink, scaling_.resize);
    }
  }
  void ShrunkWidth(std::string_view name, const char* format) {
    if (const std::string text = Raw(instance_, name); IsNonzeroAttrValue(text)) {
      out_ += Format(format, text, scaling_.shrink);
    }
  }
  void ShrunkArea(std::string_view name, const char* plain, const char* braced) {
    if (const std::string text = Raw(instance_, name); IsNonzeroAttrValue(text)) {
      // A brace anywhere in the text selects the second format, in which the text is not
      // multiplied by the unit.
      out_ += Format(HasBraces(text) ? braced : plain, text, scaling_.shrink, scaling_.shrink);
    }
  }
  void ShrunkPerimeter(std::string_view name, const char* plain, const char* braced) {
    if (const std::string text = Raw(instance_, name); IsNonzeroAttrValue(text)) {
      out_ += Format(HasBraces(text) ? braced : plain, text, scaling_.shrink, scaling_.resize);
    }
  }

  // Moves the text out, so it comes after the last field.
  std::string Take() { return std::move(out_); }

 private:
  const SchSymbolInst& instance_;
  const DesignScaling& scaling_;
  std::string out_;
};

void WriteJfet(ProjectFieldWriter& w) {
  w.Field("SpiceModel");
  if (w.Shrinking()) {
    // Length 2 with shrink 0.9 and resize 0.1 gives L={((2*0.9)-0.1)*1u}, which is 1.7u. The
    // resize is subtracted here, but added in the perimeters of WriteMosfet.
    w.ShrunkLength("Length", " L={((%s*%s)-%s)*1u}");
    w.ShrunkWidth("Width", " W={(%s*%s)*1u}");
  } else {
    w.Parameter("Length", "L", "u");
    w.Parameter("Width", "W", "u");
  }
  w.Field("SpiceLine");
}

void WriteMosfet(ProjectFieldWriter& w) {
  w.Field("SpiceModel");
  if (w.Shrinking()) {
    w.ShrunkLength("Length", " L={((%s*%s)-%s)*1u}");
    w.ShrunkWidth("Width", " W={(%s*%s)*1u}");
    w.ShrunkArea("AreaS", " AS={(%s*%s*%s)*1p}", " AS={%s*%s*%s}");
    w.ShrunkArea("AreaD", " AD={(%s*%s*%s)*1p}", " AD={%s*%s*%s}");
    // PeriS 10 with shrink 0.9 and resize 0.1 gives ((10*0.9)+0.1)*1u, which is 9.1u. In the form
    // for braces only the resize is multiplied by 1u, as the text is taken to carry its own scale.
    w.ShrunkPerimeter("PeriS", " PS={((%s*%s)+%s)*1u}", " PS={(%s*%s)+(%s*1u)}");
    w.ShrunkPerimeter("PeriD", " PD={((%s*%s)+%s)*1u}", " PD={(%s*%s)+(%s*1u)}");
  } else {
    // The first row must name std::tuple: the list's element type is deduced from it, and the bare
    // braces of the others have no type of their own.
    for (const auto& [name, parameter, unit] : {std::tuple{"Length", "L", "u"},
                                                {"Width", "W", "u"},
                                                {"AreaS", "AS", "p"},
                                                {"AreaD", "AD", "p"},
                                                {"PeriS", "PS", "u"},
                                                {"PeriD", "PD", "u"}}) {
      w.NonzeroParameter(name, parameter, unit);
    }
  }
  w.Nonzero("NRS", " NRS=%s");
  w.Nonzero("NRD", " NRD=%s");
  w.Nonzero("Multi", " M=%s");
  w.Field("SpiceLine");
}

}  // namespace

DesignScaling CurrentDesignScaling() {
  DesignProject& project = LiveDesignProject();
  DesignScaling scaling;
  if (project.mode == DesignEnvironmentMode::kOff) return scaling;
  if (const std::string* resize = project.FindGlobalConstant("resize")) scaling.resize = *resize;
  const std::string* shrink = project.FindGlobalConstant("shrink");
  const bool shrunk = project.mode == DesignEnvironmentMode::kProject && project.projectSettings.shrunk;
  // A shrink that parses as 0 counts as none, since it would turn the scaled sizes into 0. A
  // shrink of 1 is kept and still selects the scaled forms. The project's own shrunk setting
  // matters only in project mode.
  if (shrink && !shrunk && LiveSettings().allowShrink && ParseDecimal(*shrink) != 0) scaling.shrink = *shrink;
  return scaling;
}

bool IsDesignEnvironmentOn() { return LiveDesignProject().mode != DesignEnvironmentMode::kOff; }

bool IsLibrarySymbolInstance(const SchSymbolInst& instance) {
  if (!instance.symbol) return false;
  for (const std::string& folder : LibrarySearchFolders("sym")) {
    // The slash keeps a folder "sym" from matching a neighbour such as "sym2".
    if (IsPrefixNoCase(folder + "/", instance.symbol->path)) return true;
  }
  return false;
}

// The first character of the value and the project's mode choose the form. With name W and unit u,
// "{W*2}" becomes W={(W*2)*1u} in legacy mode and W={(W*2)*1E-6} otherwise. Without a name the
// value is written alone, and the unit is ignored.
std::string WriteScaledParameter(std::string_view name, std::string_view value, std::string_view unit) {
  if (!Present(value)) return {};
  if (name.empty()) return Format(" %s", value);
  const bool olderMode = LiveDesignProject().mode == DesignEnvironmentMode::kLegacy;
  std::string text;
  if (olderMode) {
    if (value.starts_with('{')) {
      text = Format("%s={%s*1%s}", name, Inner(value), unit);
    } else if (value.starts_with('(')) {
      text = Format("%s={(%s)*1%s}", name, value, unit);
    } else if (EndsInScaleLetter(value)) {
      text = Format("%s=%s", name, value);
    } else {
      text = Format("%s=%s%s", name, value, unit);
    }
  } else if (value.starts_with('{')) {
    // A value that already holds one of these factors, in either case of the E, is left alone,
    // because a second factor would scale it twice.
    if (unit.empty() || ContainsNoCase(value, "1E-6") || ContainsNoCase(value, "1E-12")) {
      text = Format("%s=%s", name, value);
    } else if (unit.starts_with('u')) {
      text = Format("%s={%s*1E-6}", name, Inner(value));
    } else {
      text = Format("%s={%s*1%s}", name, Inner(value), unit);
    }
  } else if (value.starts_with('(')) {
    text = unit.empty() ? Format("%s=%s", name, value) : Format("%s={(%s)*1%s}", name, value, unit);
  } else {
    // A value that ends in a scale letter gets the unit a second time, as the design environment's own lines do.
    text = Format("%s=%s%s", name, value, unit);
  }
  // The limit of 1023 bytes counts the name and the value but not the blank.
  return ' ' + text.substr(0, 1023);
}

std::string BraceWrapParenValue(std::string_view text) {
  // "(2*{N})" becomes "{2*{N}}". "(2*3)" stays because it has no brace inside, and "(a)+{b}"
  // because its first parenthesis closes before the end.
  if (!text.starts_with('(') || text.find('{') == std::string_view::npos ||
      FindMatchingBracket(text) != text.size() - 1) {
    return std::string(text);
  }
  return '{' + std::string(text.substr(1, text.size() - 2)) + '}';
}

// A known letter without any attribute to write gives an empty string, not nullopt, so a caller
// must test the optional and not the text. Letters are matched in upper case only.
std::optional<std::string> ProjectFields(const SchSymbolInst& instance, char letter, const DesignScaling& scaling) {
  ProjectFieldWriter w(instance, scaling);
  switch (letter) {
    case 'C':
      w.Field("SpiceModel");
      // Value 10p with shrink 0.9 gives {10p*(0.9*0.9)}, which is 8.1p.
      w.Scaled("Value", " {%s*(%s*%s)}");
      w.Field("SpiceLine");
      break;
    case 'D':
      w.Field("SpiceModel");
      w.Scaled("Multi", " {%s*%s*%s}");
      w.Field("SpiceLine");
      break;
    case 'Q':
      w.Field("SpiceModel");
      w.Scaled("Multi", " {%s*(%s*%s)}");
      w.Field("SpiceLine");
      break;
    case 'L':
    case 'R':
      // These letters, like I, V and T below, are written the same with or without a shrink.
      w.Field("SpiceModel");
      w.Field("Value");
      w.Field("Multi", " m=%s");
      w.Field("SpiceLine");
      w.Field("SpiceLine2");
      break;
    case 'I':
    case 'V':
      w.Field("Value");
      w.Field("SpiceLine");
      w.Field("SpiceLine2");
      break;
    case 'T':
      w.Field("Impedance", " z0=%s");
      w.Field("Value", " td=%s");
      w.Field("SpiceLine");
      w.Field("SpiceLine2");
      break;
    case 'J': WriteJfet(w); break;
    case 'M': WriteMosfet(w); break;
    default: return std::nullopt;
  }
  return w.Take();
}

}  // namespace orvane
