#include "schematic/editor/directive_commands.h"

#include <algorithm>

#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/choice_dialogs.h"
#include "schematic/editor/placing_modes.h"
#include "schematic/editor/schematic_commands.h"
#include "schematic/files/analysis_directives.h"
#include "text/dialogs/text_dialogs.h"

namespace orvane {
namespace {

// The line as a command: ";tran 1m" and "*.tran 1m" give ".tran 1m".
std::string UncommentedCommand(std::string_view line) {
  line = TrimLeft(line).substr(1);
  return '.' + std::string(line.starts_with('.') ? line.substr(1) : line);
}

// The analyses that are commented out reappear in their pages. Gives nothing when the user cancels, or leaves the
// sheet's command as it is.
std::optional<std::string> AskForAnalysis(CAscView& view) {
  CSimCommandDlg& dialog = view.SimCommandDialog();
  std::vector<DirectiveLine> lines = CollectAnalysisLines(view.Doc().Sheet());
  const auto isCommentedOut = [](const DirectiveLine& line) {
    return ClassifyAnalysisDirective(line.text) == AnalysisDirective::kNone;
  };
  std::ranges::stable_partition(lines, isCommentedOut);
  for (const DirectiveLine& line : lines) dialog.SetPageText(UncommentedCommand(line.text));

  const std::string present =
      lines.empty() || isCommentedOut(lines.back()) ? "" : UncommentedCommand(lines.back().text);
  std::string command = present;
  const bool isNew =
      dialog.Edit(command) && command != present && ClassifyAnalysisDirective(command) != AnalysisDirective::kNone;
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
  const std::optional<std::string> command = AskForAnalysis(view);
  if (!command) return;
  bool replaced = false;
  if (!lines.empty()) view.Doc().Edit([&](SchematicSheet& sheet) { replaced = SwitchAnalysis(sheet, *command); });
  if (!replaced)
    view.StartExclusiveTool(std::make_shared<PlaceTextMode>(view, SchText{.isDirective = true, .text = *command}));
}

void PlaceText(CAscView& view, bool isDirective) {
  view.StartExclusiveTool(nullptr);
  SchText text{.isDirective = isDirective};
  if (CSchTextDlg(text).Edit() && !text.text.empty())
    view.StartTool(std::make_shared<PlaceTextMode>(view, std::move(text)));
}

// Below the drawing, on the grid that texts keep to in a file.
void PutBelowDrawing(CAscDoc& document, const std::string& command) {
  document.Edit([&](SchematicSheet& sheet) {
    constexpr int kGridMask = ~(kSheetGrid / 2 - 1);
    const SheetPoint anchor{sheet.bounds.left & kGridMask, (sheet.bounds.bottom + kSheetGrid) & kGridMask};
    sheet.texts.push_back({.anchor = anchor, .isDirective = true, .text = command});
  });
}

bool AddAnalysis(CAscDoc& document) {
  const std::optional<std::string> command = AskForAnalysis(document.AscView());
  if (command) PutBelowDrawing(document, *command);
  return command.has_value();
}

// A run started while the command that the dialog gave is still in hand runs that command, which is put down where
// the run would have put one that it asked for.
void PutDownAnalysisInHand(CAscDoc& document) {
  CAscView& view = document.AscView();
  const auto* hand = dynamic_cast<const PlaceTextMode*>(view.Tool());
  if (!hand || !hand->InHand().isDirective ||
      ClassifyAnalysisDirective(hand->InHand().text) == AnalysisDirective::kNone)
    return;
  const std::string command = hand->InHand().text;
  view.EndTool();
  PutBelowDrawing(document, command);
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
  PutDownAnalysisInHand(document);
  std::vector<DirectiveLine> analyses = CollectSheetAnalyses(document.Sheet());
  // A project's sheet may take its analysis from elsewhere in the design environment.
  if (analyses.empty()) return LiveDesignProject().mode == DesignEnvironmentMode::kProject || AddAnalysis(document);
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
