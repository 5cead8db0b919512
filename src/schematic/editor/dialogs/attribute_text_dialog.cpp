/*
 * Asks for the text and justification of one attribute and hands them back; the instance itself is
 * not changed. The controls write into local variables while the dialog runs, and the OK handler
 * decides whether the text is acceptable. An instance name that stands for an array must also be
 * confirmed.
 */
#include "schematic/editor/dialogs/attribute_text_dialog.h"

#include <QWidget>

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/editor/dialogs/instance_names.h"
#include "schematic/files/instance.h"
#include "text/dialogs/text_dialogs.h"

namespace orvane {

std::optional<AttributeText> EditAttributeText(const SchSymbolInst& instance, int id) {
  const bool isInstName = id == AttrIds().instName;
  const std::string instName(GetInstName(instance));
  const std::string title = isInstName ? Format("Enter new reference designator for %s", instName)
                                       : Format("Enter new %s for %s", AttrRegistry().AttrNameFromId(id), instName);
  const AttrWindow* window = FindEffectiveAttrWindow(instance, id);
  const std::string initialText(GetInstanceAttrShownText(instance, id));
  std::string text = initialText;
  // When no window applies to the attribute, the choice starts at left.
  const Justification initial = window ? window->justification : Justification::kLeft;
  JustificationChoice justification(initial, true);
  // The box shows the code's vertical bit, which a hidden text (-1) has too.
  constexpr int kVerticalBit = 0x20;
  justification.SetVertical((static_cast<int>(initial) & kVerticalBit) != 0);

  FormDialog dialog(title);
  justification.AddTo(dialog.Group("Justification"));
  dialog.Text("", &text).Width(40).Focus().Widget()->setAccessibleName("Text");
  dialog.SetResizable(true);
  dialog.OnOk([&] {
    const std::string name(TrimBlanks(text));
    // Runs for other attributes too; the last argument tells whether the text is an InstName.
    if (const std::optional<std::string> objection =
            InstanceNameObjection(name, NameDialog::kAttributeText, isInstName)) {
      MsgBoxF("%s", *objection);
      return false;
    }
    // The question about members is for an InstName that has bus syntax and differs from the old
    // one in more than case.
    if (!isInstName || EqualsNoCase(name, TrimBlanks(initialText)) || !HasBusSyntax(name)) return true;
    switch (ConfirmMembers(name, "\"%s\" is an array of %d parts:\n\n  ")) {
      case Confirmation::kAccepted: return true;
      case Confirmation::kBackToDialog: return false;
      // Ends the dialog as a Cancel, so the refused name is not returned.
      case Confirmation::kCancelDialog: dialog.Cancel(); return false;
    }
    return false;
  });
  if (!dialog.Run()) return std::nullopt;
  // The handler trimmed a copy, so the text is trimmed again here.
  return AttributeText{std::string(TrimBlanks(text)), justification.Value()};
}

}  // namespace orvane
