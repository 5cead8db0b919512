#include "schematic/editor/directive_commands.h"

#include <algorithm>

#include "foundation/text.h"
#include "platform/form.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/choice_dialogs.h"
#include "schematic/editor/placing_modes.h"
#include "schematic/editor/schematic_commands.h"
#include "schematic/files/analysis_directives.h"

namespace orvane {
namespace {

std::optional<SchText> AskForText(bool isDirective) {
  SchText text{.isDirective = isDirective};
  FormDialog dialog("Edit Text on the Schematic:");
  dialog.MultilineText("", &text.text);
  return dialog.Run() && !text.text.empty() ? std::optional(text) : std::nullopt;
}

// The line as a command: ";tran 1m" and "*.tran 1m" give ".tran 1m".
std::string UncommentedCommand(std::string_view line) {
  line = TrimLeft(line).substr(1);
  return '.' + std::string(line.starts_with('.') ? line.substr(1) : line);
}

// Gives nothing when the user cancels or leaves the sheet's command as it is.
std::optional<std::string> AskForAnalysis(const std::vector<DirectiveLine>& lines) {
  std::string present;
  for (const DirectiveLine& line : lines) {
    if (ClassifyAnalysisDirective(line.text) != AnalysisDirective::kNone) present = UncommentedCommand(line.text);
  }
  std::string command = present;
  FormDialog dialog("Edit Simulation Command");
  dialog.Text("", &command);
  const bool isNew =
      dialog.Run() && command != present && ClassifyAnalysisDirective(command) != AnalysisDirective::kNone;
  return isNew ? std::optional(command) : std::nullopt;
}

// Comments out every analysis, and puts the command in the place of the first of its kind, if there is one.
bool SwitchAnalysis(SchematicSheet& sheet, const std::string& command) {
  const std::vector<DirectiveLine> lines = CollectAnalysisLines(sheet);
  for (const DirectiveLine& line : lines) CommentOutDirectiveLine(sheet, line);
  const auto sameKind = std::ranges::find_if(lines, [&](const DirectiveLine& line) {
    return IsAnalysisLine(line.text) == ClassifyAnalysisDirective(command);
  });
  if (sameKind != lines.end()) ReplaceDirectiveLine(sheet, *sameKind, command);
  return sameKind != lines.end();
}

void EditSimulationCommand(CAscView& view) {
  const std::vector<DirectiveLine> lines = CollectAnalysisLines(view.Doc().Sheet());
  const std::optional<std::string> command = AskForAnalysis(lines);
  if (!command) return;
  bool replaced = false;
  if (!lines.empty()) view.Doc().Edit([&](SchematicSheet& sheet) { replaced = SwitchAnalysis(sheet, *command); });
  if (!replaced)
    view.StartExclusiveTool(std::make_shared<PlaceTextMode>(view, SchText{.isDirective = true, .text = *command}));
}

void PlaceText(CAscView& view, bool isDirective) {
  view.StartExclusiveTool(nullptr);
  if (std::optional<SchText> text = AskForText(isDirective))
    view.StartTool(std::make_shared<PlaceTextMode>(view, std::move(*text)));
}

// Below the drawing, on the grid that texts keep to in a file.
bool AddAnalysis(CAscDoc& document) {
  const std::optional<std::string> command = AskForAnalysis(CollectAnalysisLines(document.Sheet()));
  if (!command) return false;
  document.Edit([&](SchematicSheet& sheet) {
    constexpr int kGridMask = ~(kSheetGrid / 2 - 1);
    const SheetPoint anchor{sheet.bounds.left & kGridMask, (sheet.bounds.bottom + kSheetGrid) & kGridMask};
    sheet.texts.push_back({.anchor = anchor, .isDirective = true, .text = *command});
  });
  return true;
}

}  // namespace

void AddDirectiveCommands(CAscView& view) {
  CommandMap& commands = view.Commands();
  commands.On(sch_cmd::kPlaceText, [&] { PlaceText(view, false); });
  commands.On(sch_cmd::kPlaceDirective, [&] { PlaceText(view, true); });
  commands.On(sch_cmd::kEditSimulationCommand, [&] { EditSimulationCommand(view); }).EnabledIf([&] {
    return !view.Runs().Controller().IsRunning();
  });
}

bool SettleOnOneAnalysis(CAscDoc& document) {
  std::vector<DirectiveLine> analyses = CollectSheetAnalyses(document.Sheet());
  if (analyses.empty()) return AddAnalysis(document);
  if (analyses.size() == 1) return true;

  std::vector<std::string> directives;
  for (const DirectiveLine& line : analyses) directives.push_back(line.text);
  const std::optional<std::size_t> chosen = SelectAnalysis(directives);
  if (!chosen) return false;
  analyses.erase(analyses.begin() + *chosen);
  document.Edit([&](SchematicSheet& sheet) {
    for (const DirectiveLine& line : analyses) CommentOutDirectiveLine(sheet, line);
  });
  return true;
}

}  // namespace orvane
