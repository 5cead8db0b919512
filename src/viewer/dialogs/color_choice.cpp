/*
 * Builds a combo box of painted colour swatches, then a variant of it that blanks the picture of
 * entry 0 and gives it text instead.
 */
#include "viewer/dialogs/color_choice.h"

#include <QComboBox>
#include <QEvent>

#include "platform/line_style.h"
#include "platform/qt_bridge.h"
#include "plot/plot_style.h"
#include "settings/settings.h"

namespace orvane {

FormField& AddColorSwatchCombo(Form& form, const std::string& label, int* index) {
  // Colour 0 gets no entry: the kWaveColorCount - 1 items paint colours 1 to kWaveColorCount - 1.
  return AddPictureChoice(form, label, kWaveColorCount - 1, index,
                          [](Canvas& canvas, int item) { canvas.FillRect(canvas.Bounds(), WaveColor(item + 1)); });
}

FormField& AddColorChoiceCombo(Form& form, const std::string& label, int* index) {
  FormField& field = AddColorSwatchCombo(form, label, index);
  auto* combo = static_cast<QComboBox*>(field.Widget());
  combo->setItemIcon(0, {});
  combo->setItemText(0, "(default)");
  FilterEvents(*combo, [combo](QEvent& event) {
    if (event.type() == QEvent::EnabledChange) combo->setItemText(0, combo->isEnabled() ? "(default)" : "N/A");
    return false;
  });
  return field;
}

}  // namespace orvane
