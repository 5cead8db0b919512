/*
 * Routes a placed component to the dialog that can edit it, going by its prefix letter, its pin
 * count and its value text. EditComponent keeps a copy of the instance, lets RunEditor choose and
 * run the dialog, and afterwards hands both states to StackNewAttrWindows. RunEditor answers in
 * three ways: accepted, cancelled, or an empty optional where the attribute editor has to take
 * over. Independent sources are converted and stored right here; the other kinds go to editors of
 * their own.
 */
#include "databases/editors/edit_component.h"

#include "databases/editors/instance_edits.h"
#include "databases/editors/passive_editor.h"
#include "databases/editors/semiconductor_editors.h"
#include "databases/editors/source_dialogs.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "schematic/files/instance.h"
#include "schematic/files/instance_results.h"
#include "schematic/files/window_placement.h"

namespace orvane {
namespace {

constexpr size_t kPinsWithBulk = 4;

bool IsFerriteBead(const SchSymbolInst& instance) {
  return EqualsNoCase(GetInstancePrefixAttr(instance), "L_Ferrite_Bead");
}

// So that what the user adds appears, an empty attribute counts as shown.
bool CountsAsShown(const SchSymbolInst& instance, int id) {
  return instance.attrs.Value(id).empty() || instance.attrs.IsWindowVisible(id);
}

// An empty attribute has no text to show or hide. One whose visibility already fits is left alone,
// so that it keeps the justification it has.
void ShowAttribute(SchSymbolInst& instance, int id, bool shown) {
  if (instance.attrs.Value(id).empty() || instance.attrs.IsWindowVisible(id) == shown) return;
  AttrWindow window = *instance.attrs.FindWindow(id);
  window.justification = shown ? GetSymbolWindowJustification(instance, id) : Justification::kInvisible;
  instance.attrs.SetWindow(id, window);
}

bool EditIndependentSource(SchSymbolInst& instance, const SchematicSheet& sheet) {
  const WellKnownAttrIds& ids = AttrIds();
  SourceValue source = ParseSourceValue(JoinedValueText(instance), GetInstancePrefix(instance) == 'V');
  source.showValue = CountsAsShown(instance, ids.value);
  source.showAc = CountsAsShown(instance, ids.value2);
  source.showParasitics = CountsAsShown(instance, ids.spiceLine);
  if (!EditSource(source, {std::string(GetInstName(instance)), StripFileName(sheet.path)})) return false;

  // Stored before the visibility is set, because ShowAttribute skips empty attributes: an AC text
  // that the user has just added to an empty Value2 must be there before its window can be hidden.
  const SourceTexts texts = ComposeSourceValue(source);
  StoreValueTexts(instance, texts.value, texts.ac, texts.parasitics);
  ShowAttribute(instance, ids.value, source.showValue);
  ShowAttribute(instance, ids.value2, source.showAc);
  ShowAttribute(instance, ids.spiceLine, source.showParasitics);
  return true;
}

void ShowRunRemarks(const SchSymbolInst& instance) {
  if (!instance.results || instance.results->remarks.empty()) return;
  FormDialog dialog(Format("Warning - %s", GetInstName(instance)));
  dialog.Label(Join(instance.results->remarks, "\n"));
  dialog.SetButtons("OK", "");
  dialog.Run();
}

// Whether the user accepted; empty for a component that has no editor of its own.
std::optional<bool> RunEditor(SchSymbolInst& instance, const SchematicSheet& sheet) {
  const char letter = GetInstancePrefix(instance);
  // Runs ahead of the switch, so the remarks also appear for a MOSFET that then turns out to have
  // no editor.
  if (letter == 'D' || letter == 'Q' || letter == 'J' || letter == 'M') ShowRunRemarks(instance);
  switch (letter) {
    case 'R': return EditPassive(PartKind::kResistor, instance, sheet);
    case 'C':
      // Spaces are removed first, so "Q = 1u*x" counts as well. Such an expression is no plain
      // capacitance that the value field could hold.
      if (IsPrefixNoCase("Q=", RemoveSpaces(JoinedValueText(instance)))) return std::nullopt;
      return EditPassive(PartKind::kCapacitor, instance, sheet);
    case 'L':
      return EditPassive(IsFerriteBead(instance) ? PartKind::kFerriteBead : PartKind::kInductor, instance, sheet);
    case 'V':
    case 'I':
      if (IsPwlWithRepeatOrScale(JoinedValueText(instance))) return std::nullopt;
      return EditIndependentSource(instance, sheet);
    case 'D': return EditLibraryModel(ModelKind::kDiode, instance, sheet);
    case 'Q': return EditLibraryModel(ModelKind::kBipolar, instance, sheet);
    case 'J': return EditLibraryModel(ModelKind::kJfet, instance, sheet);
    case 'M':
      // More than four pins have no editor here. Exactly four, with the bulk on a pin of its own,
      // means a device given by its dimensions, and fewer mean a model of the library.
      if (GetInstanceSymbolPinCount(instance) > kPinsWithBulk) return std::nullopt;
      if (GetInstanceSymbolPinCount(instance) == kPinsWithBulk) return EditMonolithicMosfet(instance);
      return EditLibraryModel(ModelKind::kMosfet, instance, sheet);
    default: return std::nullopt;
  }
}

}  // namespace

ComponentEdit EditComponent(SchSymbolInst& instance, const SchematicSheet& sheet) {
  // Taken before an editor runs, since StackNewAttrWindows needs the earlier state beside the
  // edited one.
  const SchSymbolInst before = instance;
  const std::optional<bool> accepted = RunEditor(instance, sheet);
  if (!accepted) return ComponentEdit::kNoEditor;
  if (!*accepted) return ComponentEdit::kCancelled;
  StackNewAttrWindows(before, instance);
  return ComponentEdit::kAccepted;
}

}  // namespace orvane
