/*
 * Lets the user rename an instance of a block, edit its parameters and go on to its symbol or
 * schematic. EditBlockInstance gathers the fields from the sheet, runs the dialog on a copy and
 * compares the result with what it gathered. Differences are stored first, and the document that
 * was asked for opens after that, so it opens with the new name in place. Cancel leaves the sheet
 * untouched.
 */
#include "schematic/editor/dialogs/block_dialog.h"

#include <QLineEdit>

#include "expr/bus_names.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "platform/status.h"
#include "platform/workspace.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/editor/asc_doc.h"
#include "schematic/editor/choice_dialogs.h"
#include "schematic/editor/dialogs/instance_names.h"
#include "schematic/files/instance.h"
#include "schematic/files/symbol_library.h"

namespace orvane {
namespace {

constexpr int kLongestInstanceName = 31;
constexpr int kParameterFieldWidth = 50;

// The controls hold pointers into fields_ and the handlers capture this, so the object must stay
// where it is while the dialog runs.
class BlockDialog {
 public:
  explicit BlockDialog(const BlockFields& fields)
      : fields_(fields), opened_(fields.instanceName), dialog_("Navigate/Edit Schematic Block") {
    Form& symbol = dialog_.Row();
    symbol.Button("Open Symbol:", [this] {
      edit_.exit = BlockExit::kOpenSymbol;
      dialog_.Accept();
    });
    symbol.Readout("", [this] { return fields_.symbolPath; });
    symbol.Stretch();
    Form& schematic = dialog_.Row();
    // Looked up once at opening; the row does not react if the file appears or vanishes while the
    // dialog is open.
    const bool hasSchematic = FileExists(fields_.schematicPath);
    schematic.Box().VisibleIf([hasSchematic] { return hasSchematic; });
    schematic.Button("Open Schematic:", [this] { OpenSchematic(); });
    schematic.Readout("", [this] { return fields_.schematicPath; });
    schematic.Stretch();

    Form& name = dialog_.Row();
    name.Check("Visible", &fields_.nameVisible).Widget()->setAccessibleName("Instance name visible");
    FormField& nameField = name.Text("Instance Name:", &fields_.instanceName).Focus();
    static_cast<QLineEdit*>(nameField.Widget())->setMaxLength(kLongestInstanceName);
    name.Stretch();
    Form& parameters = dialog_.Row();
    parameters.Check("Visible", &fields_.parametersVisible).Widget()->setAccessibleName("PARAMS: visible");
    parameters.Text("PARAMS:", &fields_.parameters).Width(kParameterFieldWidth);
    dialog_.OnOk([this] { return Check(); });
    dialog_.SetResizable(true);
  }

  std::optional<BlockEdit> Run() {
    if (!dialog_.Run()) return std::nullopt;
    // The typed texts go out as a trimmed copy, together with the exit that a button may have set.
    edit_.fields = fields_;
    edit_.fields.instanceName = TrimBlanks(fields_.instanceName);
    edit_.fields.parameters = TrimBlanks(fields_.parameters);
    return edit_;
  }

 private:
  bool Check() {
    const std::string name(TrimBlanks(fields_.instanceName));
    if (const std::optional<std::string> objection = InstanceNameObjection(name, NameDialog::kBlock)) {
      MsgBoxF("%s", *objection);
      return false;
    }
    // A name passes without a question when it is no array, when it is the name the dialog opened
    // with, or when it was confirmed before. The opening name is compared without regard to case,
    // the confirmed one exactly, so changing the case of a confirmed name asks again.
    if (!HasBusSyntax(name) || EqualsNoCase(name, opened_) || confirmed_ == name) return true;
    switch (ConfirmMembers(name, "\"%s\" is an array of %d parts:\n\n  ")) {
      case Confirmation::kAccepted: confirmed_ = name; return true;
      case Confirmation::kBackToDialog: return false;
      case Confirmation::kCancelDialog: dialog_.Cancel(); return false;
    }
    return false;
  }

  // The name as it now stands decides which instance opens, so it is checked first.
  void OpenSchematic() {
    if (!Check()) return;
    const std::string name(TrimBlanks(fields_.instanceName));
    const std::optional<std::string> member = SelectArrayMember(name);
    // Without a member the dialog stays open, and the exit is still unset by this button.
    if (!member) return;
    // Empty for a single instance; EditBlockInstance then opens the block under the instance name
    // itself.
    edit_.chosenInstance = *member;
    edit_.exit = BlockExit::kOpenSchematic;
    dialog_.Accept();
  }

  BlockFields fields_;
  std::string opened_;
  std::string confirmed_;  // Asked about once already in this opening.
  BlockEdit edit_;
  FormDialog dialog_;
};

// Shows or hides an attribute by giving the instance a window of its own. The window in effect is
// copied, so everything but the justification is kept.
void ShowAttribute(SchSymbolInst& instance, int id, bool shown) {
  // Without this return, an attribute whose visibility is already right would still get a window
  // stored in the instance.
  if (instance.attrs.IsWindowVisible(id) == shown) return;
  const AttrWindow* window = FindEffectiveAttrWindow(instance, id);
  AttrWindow changed = window ? *window : AttrWindow{};
  changed.justification = shown ? GetSymbolWindowJustification(instance, id) : Justification::kInvisible;
  instance.attrs.SetWindow(id, changed);
}

}  // namespace

std::optional<BlockEdit> EditBlock(const BlockFields& fields) { return BlockDialog(fields).Run(); }

void EditBlockInstance(CAscDoc& document, std::size_t instanceIndex) {
  const WellKnownAttrIds& ids = AttrIds();
  const SchSymbolInst& instance = document.Sheet().instances.at(instanceIndex);
  // Kept unchanged through the dialog, as the state that the result is compared with.
  BlockFields fields{.symbolPath = instance.symbol ? instance.symbol->path : instance.symbolName,
                     .parameters = std::string(instance.attrs.Value(ids.spiceLine)),
                     .instanceName = std::string(GetInstName(instance)),
                     .nameVisible = instance.attrs.IsWindowVisible(ids.instName),
                     .parametersVisible = instance.attrs.IsWindowVisible(ids.spiceLine)};
  if (instance.symbol) {
    // When no schematic is found the path is empty, which hides the row that would open it.
    fields.schematicPath = ResolveSchematicFile(instance.symbol->name, document.SearchDirectory()).value_or("");
  }
  const std::optional<BlockEdit> edit = EditBlock(fields);
  if (!edit) return;
  const BlockFields& now = edit->fields;
  // A change of case alone, such as x1 to X1, is stored below but does not count as renaming, so
  // no status text appears.
  const bool renamed = !EqualsNoCase(now.instanceName, fields.instanceName);
  if (now.instanceName != fields.instanceName || now.parameters != fields.parameters ||
      now.nameVisible != fields.nameVisible || now.parametersVisible != fields.parametersVisible) {
    if (renamed) SetStatusText("Updating netlist...");
    // One Edit call holds the four changes, which makes them a single undo step. The part is
    // looked up in the sheet that Edit passes in, not through the reference taken before the
    // dialog.
    document.Edit([&](SchematicSheet& sheet) {
      SchSymbolInst& part = sheet.instances[instanceIndex];
      SetInstanceName(part, now.instanceName);
      part.attrs.SetValue(ids.spiceLine, now.parameters);
      ShowAttribute(part, ids.instName, now.nameVisible);
      ShowAttribute(part, ids.spiceLine, now.parametersVisible);
    });
    if (renamed) SetStatusText({});
  }
  switch (edit->exit) {
    case BlockExit::kOk: return;
    case BlockExit::kOpenSymbol: TheWorkspace().Open(DocumentKind::kSymbol, now.symbolPath); return;
    case BlockExit::kOpenSchematic: {
      // Fetched again, since the edit above may have changed the list of instances that the
      // earlier reference points into.
      const SchSymbolInst& part = document.Sheet().instances.at(instanceIndex);
      document.OpenBlock(part, edit->chosenInstance.empty() ? now.instanceName : edit->chosenInstance);
      return;
    }
  }
}

}  // namespace orvane
