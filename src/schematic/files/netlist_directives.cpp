/*
 * Copies the text of a sheet into the netlist, line by line, and leaves out what does not suit the
 * kind of output. Each writer supplies a predicate for single lines, and CardFilter applies it and
 * settles continuation lines. A circuit keeps one chosen analysis, a subcircuit file drops
 * analyses and other test set-up, and a block keeps mainly models and definitions. Whether a sheet
 * opens or closes its own subcircuit is found by a separate scan of its directives.
 */
#include "schematic/files/netlist_directives.h"

#include <algorithm>
#include <utility>

#include "foundation/text.h"
#include "foundation/tokens.h"
#include "schematic/files/analysis_directives.h"
#include "schematic/files/file_syntax.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

// Writes the lines that its owner keeps, and the continuation lines of those alone.
class CardFilter {
 public:
  CardFilter(std::string& out, const SchematicSheet& sheet) : out_(out), sheet_(sheet) {}

  template <typename Predicate>
  void Write(const SchText& directive, Predicate keeps) {
    const bool isStateMachine = ContainsNoCase(directive.text, ".mach");
    for (const std::string_view line : TextLines(directive.text)) {
      // A dropped ".tran" line takes its "+" lines with it. A comment between them is judged by
      // itself and does not change the fate of the lines that follow.
      const std::string_view content = TrimLeft(line);
      const bool kept = IsContinuationLine(line) ? lastCardKept_ : keeps(line);
      if (IsNonCommentLine(content)) lastCardKept_ = kept;
      if (kept) out_.append(isStateMachine ? RenameVoltageRefs(sheet_, line) : line).append("\n");
    }
  }

 private:
  std::string& out_;
  const SchematicSheet& sheet_;
  // Carried from one directive to the next, so a writer uses one filter for the whole sheet; a
  // text that begins with "+" follows the last card before it.
  bool lastCardKept_ = true;
};

bool IsModelLibraryDirective(std::string_view line) {
  constexpr std::string_view kBlockCommands[] = {".func", ".par",   ".glo",  ".ic",     ".inc",
                                                 ".lib",  ".model", ".node", ".subckt", ".ends"};
  line = TrimLeft(line);
  // Element lines and empty lines pass here. Of the rest, only those that begin with a listed
  // command are kept, and ".par" also covers ".param"; comments match none and are dropped.
  if (line.find_first_of(".,*;") != 0) return true;
  return std::ranges::any_of(kBlockCommands, [&](std::string_view command) { return IsPrefixNoCase(command, line); });
}

// One exterior inductor is enough to drop the coupling, as the line would otherwise name a part
// that the file leaves out.
bool CouplesExteriorInductor(const SchematicSheet& sheet, std::string_view line) {
  return std::ranges::any_of(CoupledInductorNames(line), [&](std::string_view name) {
    return std::ranges::any_of(sheet.instances, [&](const SchSymbolInst& instance) {
      return EqualsNoCase(GetInstName(instance), name) && IsExteriorInstance(instance);
    });
  });
}

bool IsTestFixtureLine(std::string_view line) {
  if (line.starts_with("..") || line.starts_with('*') || line.starts_with(';')) return true;
  return IsPrefixNoCase(".ic", line) || ClassifyAnalysisDirective(line) != AnalysisDirective::kNone;
}

bool BelongsInSubcircuitFile(const SchematicSheet& sheet, std::string_view line) {
  return !IsTestFixtureLine(line) && !CouplesExteriorInductor(sheet, line);
}

// A sheet that defines its subcircuit itself keeps its comments and its exterior parts.
void AppendOwnSubcircuitFileTexts(std::string& out, const SchematicSheet& sheet) {
  CardFilter filter(out, sheet);
  for (const SchText& text : sheet.texts) {
    if (text.isDirective) {
      filter.Write(text, [](std::string_view line) { return !IsTestFixtureLine(line); });
    } else {
      // The text gets a single asterisk, so a line break left in it would turn its remainder into
      // a netlist card.
      out += "* " + EscapeText(text.text) + '\n';
    }
  }
}

void AppendSubcircuitFileTexts(std::string& out, const SchematicSheet& sheet) {
  // The header that such a directive asked for is written already.
  const bool namesTheFile = !OpenSubcircuitName(sheet).empty();
  CardFilter filter(out, sheet);
  for (const SchText& text : sheet.texts) {
    if (!text.isDirective) continue;
    filter.Write(text, [&](std::string_view line) {
      // Comparing addresses picks out the first line of the directive, so TextLines must return
      // views into the text itself. The header's continuation lines are dropped with it.
      const bool isHeader = namesTheFile && line.data() == text.text.data() && IsPrefixNoCase(".subckt", line);
      return !isHeader && BelongsInSubcircuitFile(sheet, line);
    });
  }
}

void AppendCircuitTexts(std::string& out, const SchematicSheet& sheet) {
  const std::vector<DirectiveLine> analyses = CollectSheetAnalyses(sheet);
  const char* chosen = analyses.empty() ? nullptr : &sheet.texts[analyses[0].textIndex].text[analyses[0].offset];
  bool extraOpWritten = false;
  const auto keeps = [&](std::string_view line) {
    const AnalysisDirective kind = ClassifyAnalysisDirective(line);
    if (kind == AnalysisDirective::kNone || line.data() == chosen) return true;
    // Besides the chosen analysis, one ".op" is let through: of .tran (chosen), .op, .ac and .op,
    // the first two stay. The exchange runs only for an ".op", so other analyses do not use up the
    // allowance. Write takes its predicate by value, and the flag is shared between directives
    // because it is captured by reference.
    return kind == AnalysisDirective::kOp && !std::exchange(extraOpWritten, true);
  };
  CardFilter filter(out, sheet);
  for (const SchText& text : sheet.texts) {
    if (text.isDirective) {
      filter.Write(text, keeps);
    } else {
      out += "* " + EscapeText(text.text) + '\n';
    }
  }
}

}  // namespace

void AppendTopSheetTexts(std::string& out, const SchematicSheet& sheet, TopSheetForm form) {
  switch (form) {
    case TopSheetForm::kCircuit: return AppendCircuitTexts(out, sheet);
    case TopSheetForm::kSubcircuitFile: return AppendSubcircuitFileTexts(out, sheet);
    case TopSheetForm::kOwnSubcircuitFile: return AppendOwnSubcircuitFileTexts(out, sheet);
  }
}

void AppendBlockDirectives(std::string& out, const SchematicSheet& sheet) {
  CardFilter filter(out, sheet);
  for (const SchText& text : sheet.texts) {
    if (text.isDirective) filter.Write(text, IsModelLibraryDirective);
  }
}

namespace {

struct SubcircuitDirectives {
  std::string name;  // Of the last ".subckt" directive.
  // Once set it stays set, whatever the order of the directives.
  bool closed = false;
};

SubcircuitDirectives FindSubcircuitDirectives(const SchematicSheet& sheet) {
  SubcircuitDirectives found;
  for (const SchText& text : sheet.texts) {
    std::string_view rest = text.text;
    if (!text.isDirective) continue;
    if (IsPrefixNoCase(".ends", rest)) found.closed = true;
    // NextToken moves `rest` past the token it returns, so the next call reads the name and the
    // search for ".ends" sees only what follows it. ".subckt AMP in out" with ".ends" further down
    // in the same text gives AMP, closed.
    if (!IsPrefixNoCase(".subckt", NextToken(rest))) continue;
    found.name = NextToken(rest);
    if (ContainsNoCase(rest, ".ends")) found.closed = true;
  }
  return found;
}

}  // namespace

// Empty both when there is no ".subckt" directive and when the sheet closes the subcircuit itself,
// so a name means that the rest of the sheet is the body.
std::string OpenSubcircuitName(const SchematicSheet& sheet) {
  SubcircuitDirectives found = FindSubcircuitDirectives(sheet);
  return found.closed ? std::string() : std::move(found.name);
}

bool DefinesWholeSubcircuit(const SchematicSheet& sheet) { return FindSubcircuitDirectives(sheet).closed; }

}  // namespace orvane
