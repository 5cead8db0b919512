/*
 * Edits a copy of an annotation and reports whether it changed, was dropped or is to be deleted.
 * The caller's choice is written only after a plain OK, so it stays as it was on Cancel and on
 * deletion.
 */
#include "viewer/dialogs/plot_text_dialog.h"

#include <algorithm>

#include "foundation/text.h"
#include "platform/form.h"
#include "viewer/dialogs/color_choice.h"

namespace orvane {

PlotTextOutcome EditPlotText(PlotTextChoice& choice, const std::vector<std::string>& offeredUnits, bool placed) {
  PlotTextChoice edited = choice;
  int swatch = std::max(choice.colour - 1, 0);
  // Searches from the end, so of several equal units the last is preselected.
  const auto offered = std::find_if(offeredUnits.rbegin(), offeredUnits.rend(),
                                    [&](const std::string& units) { return EqualsNoCase(units, choice.units); });
  // For an entry at index i, rend() - offered is i + 1: with three units and a match on the last,
  // 3 - 1 gives 2. Without a match the first is preselected.
  int axis = offered == offeredUnits.rend() ? 0 : static_cast<int>(offeredUnits.rend() - offered) - 1;
  bool deleteRequested = false;

  FormDialog dialog("Annotate the plot with text");
  dialog.OmegaText("", &edited.text).Focus().Width(40);
  AddColorSwatchCombo(dialog, "Color:", &swatch);
  if (!offeredUnits.empty()) dialog.Choice("Vertical Units:", offeredUnits, &axis);
  if (placed) {
    dialog.AddButton("Delete this Text", [&] {
      deleteRequested = true;
      dialog.Accept();
    });
  }
  dialog.SetResizable();
  if (!dialog.Run()) return PlotTextOutcome::kCancelled;
  if (deleteRequested) return PlotTextOutcome::kDeleteRequested;
  edited.colour = swatch + 1;
  if (axis >= 0 && axis < static_cast<int>(offeredUnits.size())) edited.units = offeredUnits[axis];
  const bool changed = edited != choice;
  choice = edited;
  return changed ? PlotTextOutcome::kChanged : PlotTextOutcome::kUnchanged;
}

}  // namespace orvane
