/*
 * Edits copies of a look's fields in a form and writes them back when it is confirmed without the
 * delete button; the outcome tells what happened.
 */
#include "viewer/dialogs/annotation_line_dialog.h"

#include <QWidget>
#include <algorithm>
#include <utility>

#include "foundation/text.h"
#include "platform/line_style.h"
#include "plot/plot_style.h"
#include "viewer/dialogs/color_choice.h"

namespace orvane {

AnnotationOutcome EditAnnotationLook(AnnotationLook& look, const std::vector<std::string>& offeredUnits,
                                     AnnotationSubject subject) {
  const auto offered =
      std::ranges::find_if(offeredUnits, [&](const std::string& units) { return EqualsNoCase(units, look.units); });
  // Units that are not offered open as an empty choice, so confirming then replaces them with
  // nothing.
  std::string units = offered != offeredUnits.end() ? *offered : "";
  // The swatches count from 0 and the colours from 1, so colour 3 is swatch 2.
  int swatch = look.colour - 1;
  int penStyle = look.penStyle;
  bool deleteRequested = false;

  FormDialog dialog(subject == AnnotationSubject::kDefaults ? "Annotation Defaults" : "Annotation Line/Color");
  const auto ink = [&] { return WaveColor(swatch + 1); };
  FormField& styles = AddLineStyleChoice(dialog, "Line Style:", &penStyle, ink, WaveColor(0)).Focus();
  AddColorSwatchCombo(dialog, "Color:", &swatch).OnChange([&] { styles.Widget()->update(); });
  dialog.EditableChoice("Vertical Units:", offeredUnits, &units);
  if (subject == AnnotationSubject::kOneAnnotation) {
    dialog.AddButton("Delete this Object", [&] {
      deleteRequested = true;
      dialog.Accept();
    });
  }
  if (!dialog.Run()) return AnnotationOutcome::kUnchanged;
  if (deleteRequested) return AnnotationOutcome::kDeleteRequested;
  const AnnotationLook edited{units, swatch + 1, penStyle};
  // The exchange stores the edit and gives the old look for the comparison. A mere change of case
  // in the units counts as a change.
  return std::exchange(look, edited) == edited ? AnnotationOutcome::kUnchanged : AnnotationOutcome::kChanged;
}

}  // namespace orvane
