/*
 * Ties the commands, keys and right clicks of a schematic window to tools and to edits of its
 * document. AddEditingCommands fills the view's command map, and EditAtRightClick picks an editor
 * by the kind of hit and falls back on a nearby shape. The editors as a rule let a dialog change a
 * copy and write it back in one CAscDoc::Edit, so cancelling leaves no undo step. They address
 * elements by index, which must stay valid while the dialog is open.
 */
#include "schematic/editor/editing/editing.h"

#include "databases/editors/edit_component.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/document_roles.h"
#include "platform/line_style.h"
#include "platform/standard_commands.h"
#include "platform/status.h"
#include "platform/workspace.h"
#include "schematic/attributes/justification.h"
#include "schematic/drawing/schematic_style.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/choice_dialogs.h"
#include "schematic/editor/dialogs/attribute_text_dialog.h"
#include "schematic/editor/dialogs/block_dialog.h"
#include "schematic/editor/dialogs/component_attribute_editor.h"
#include "schematic/editor/dialogs/library_text_dialog.h"
#include "schematic/editor/dialogs/macromodel_dialog.h"
#include "schematic/editor/dialogs/net_name_dialog.h"
#include "schematic/editor/dialogs/symbol_browser.h"
#include "schematic/editor/editing/drawing_modes.h"
#include "schematic/editor/editing/edit_modes.h"
#include "schematic/editor/schematic_commands.h"
#include "schematic/editor/schematic_template.h"
#include "schematic/files/analysis_directives.h"
#include "schematic/files/instance.h"
#include "schematic/files/instance_results.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/value_text.h"
#include "schematic/files/window_placement.h"
#include "text/dialogs/text_dialogs.h"
#include "text/statements/include_lines.h"
#include "viewer/dialogs/add_traces_dialog.h"

namespace orvane {
namespace {

using namespace sch_cmd;

void PlaceLibraryPart(CAscView& view, const std::string& name) {
  if (const SymbolData* symbol = FindSymbolToPlace(view, name))
    view.StartExclusiveTool(std::make_shared<PlaceComponentMode>(view, *symbol));
}

// Null when there is no tool or when the tool cannot turn.
TurningMode* TurningTool(const CAscView& view) { return dynamic_cast<TurningMode*>(view.Tool()); }

bool HoldsSomething(const CAscView& view) {
  return dynamic_cast<CarryMode*>(view.Tool()) || dynamic_cast<PlacingMode*>(view.Tool());
}

// Where the commands go that wait until nothing is in hand.
const CommandMap& WhileInHand() {
  static const CommandMap map = [] {
    CommandMap disabled;
    // Find gets an empty action and a condition that is always false. The map is static because
    // callers are given its address.
    disabled.On(cmd::kFind, [] {}).EnabledIf([] { return false; });
    return disabled;
  }();
  return map;
}

// Erases the wires and flags of the net under the last right click, by a comparison without case,
// so VCC also takes vcc. Parts on the net stay. The highlight is then cleared, as it may name the
// net that is gone.
void DeleteNet(CAscView& view) {
  const std::string net = view.LastRightClick().net;
  view.Doc().Edit([&](SchematicSheet& sheet) {
    std::erase_if(sheet.wires, [&](const SchWire& wire) { return EqualsNoCase(wire.net, net); });
    std::erase_if(sheet.flags, [&](const SchFlag& flag) { return EqualsNoCase(flag.name, net); });
  });
  CAscView::HighlightNet({});
  view.Invalidate();
}

void ChooseLineStyle() {
  const std::optional<LineStyleAnswer> answer =
      AskLineStyle(DefaultLineStyle(), false, SchematicColorOf(SchematicColor::kComponentBody),
                   SchematicColorOf(SchematicColor::kBackground));
  if (answer) DefaultLineStyle() = answer->style;
}

// The style of a shape, or the shape itself away.
bool EditShapeAt(CAscView& view, SheetPoint point) {
  const std::optional<GraphicHit> hit = FindShapeNear(view.Doc().Sheet(), point);
  // False lets the caller go on to its menu. Every other way out is true, even a cancelled dialog,
  // because the click did hit a shape.
  if (!hit) return false;
  // Returns a reference into the sheet it is given, so the edit below calls it again on the sheet
  // that is being edited instead of keeping the first reference.
  const auto styleOf = [&](SchematicSheet& sheet) -> ShapeStyle& {
    switch (hit->kind) {
      case GraphicKind::kLine: return sheet.lines[hit->index].lineStyle;
      case GraphicKind::kRectangle: return sheet.rectangles[hit->index].lineStyle;
      case GraphicKind::kCircle: return sheet.circles[hit->index].lineStyle;
      case GraphicKind::kArc: break;
    }
    return sheet.arcs[hit->index].lineStyle;
  };
  const ShapeStyle style = styleOf(view.Doc().UnrecordedSheet());
  const std::optional<LineStyleAnswer> answer =
      AskLineStyle(static_cast<PenStyle>(style), true, SchematicColorOf(SchematicColor::kComponentBody),
                   SchematicColorOf(SchematicColor::kBackground));
  if (!answer || (!answer->deleteRequested && static_cast<ShapeStyle>(answer->style) == style)) return true;
  view.Doc().Edit([&](SchematicSheet& sheet) {
    if (!answer->deleteRequested) {
      styleOf(sheet) = static_cast<ShapeStyle>(answer->style);
      return;
    }
    switch (hit->kind) {
      case GraphicKind::kLine: sheet.lines.erase(sheet.lines.begin() + hit->index); break;
      case GraphicKind::kRectangle: sheet.rectangles.erase(sheet.rectangles.begin() + hit->index); break;
      case GraphicKind::kCircle: sheet.circles.erase(sheet.circles.begin() + hit->index); break;
      case GraphicKind::kArc: sheet.arcs.erase(sheet.arcs.begin() + hit->index); break;
    }
  });
  return true;
}

void EditSheetText(CAscView& view, std::size_t index, bool ctrl) {
  SchText text = view.Doc().Sheet().texts[index];
  // Chooses between three editors. A directive of one line such as .tran 10m goes to the
  // simulation dialog, an include line to the library editor, and the rest to the text dialog. A
  // second line rules out the simulation dialog, and Ctrl leads straight to the text dialog.
  const bool isSingleAnalysis = text.isDirective && text.text.find('\n') == std::string::npos &&
                                ClassifyAnalysisDirective(text.text) != AnalysisDirective::kNone;
  bool accepted = false;
  if (isSingleAnalysis && !ctrl) {
    std::string command = text.text;
    accepted = view.SimCommandDialog().Edit(command) && command != text.text;
    text.text = command;
  } else if (!ctrl && ClassifyIncludeLine(text.text) != IncludeKind::kNone) {
    accepted = EditLibraryText(text, view.Doc().SearchDirectory()) && text != view.Doc().Sheet().texts[index];
  } else {
    accepted = CSchTextDlg(text).Edit() && text != view.Doc().Sheet().texts[index];
  }
  if (accepted) view.Doc().Edit([&](SchematicSheet& sheet) { sheet.texts[index] = text; });
}

// Says why a part has no editor, by what its symbol holds: no symbol gives the plain message, a
// value that is a maker's part number opens the macromodel dialog, and otherwise the description
// is shown. With an empty description nothing appears, and the click is still used up.
void ExplainUneditable(const CAscView& view, const SchSymbolInst& instance) {
  if (!instance.symbol) return MsgBoxF("This Component can not be edited.");
  const std::string description(instance.symbol->attrs.Value(AttrIds().description));
  const std::string value(instance.symbol->attrs.Value(AttrIds().value));
  if (IsMakerPartNumber(value)) return ShowMacromodel({value, description, view.Doc().Path()});
  if (!description.empty()) MsgBoxF("%s\n\nThis Component can not be edited.", description);
}

// The subcircuits of the library that the part names, when it names its model in one.
void OfferLibraryModels(const CAscView& view, const SchSymbolInst& instance, ComponentAttributeRequest& request) {
  const WellKnownAttrIds& ids = AttrIds();
  const std::string model = GetInstanceAttrNetlistText(instance, ids.spiceModel);
  const std::string file = GetInstanceAttrNetlistText(instance, ids.modelFile);
  if (GetInstancePrefix(instance) != 'X' || model.empty() || file.empty()) return;
  const std::optional<std::string> library = ExtractLibraryDir(file, view.Doc().SearchDirectory());
  if (!library || !FileExists(*library)) return;
  request.modelChoices = ListSubcktNames(*library);
  for (std::size_t i = 0; i < request.modelChoices.size(); ++i) {
    // Compares without case and does not stop at a match, so among names that differ only in case
    // the last is chosen. With the choices AMP1 and AMP2, the model amp2 gives 1.
    if (EqualsNoCase(request.modelChoices[i], model)) request.chosenModel = static_cast<int>(i);
  }
  // A model that the library lacks clears the list, so that the editor is not given choices
  // without the present one.
  if (request.chosenModel < 0) request.modelChoices.clear();
}

// The block dialog for a block, else the editor of all attributes.
void EditAllAttributes(CAscView& view, std::size_t index, bool ctrl) {
  CAscDoc& document = view.Doc();
  const SchSymbolInst& placed = document.Sheet().instances[index];
  const std::optional<std::string> schematic =
      placed.symbol ? ResolveSchematicFile(placed.symbol->name, document.SearchDirectory()) : std::nullopt;
  const bool isOwnFile = schematic && !document.Path().empty() && IsSameFile(*schematic, document.Path());
  // A sheet that holds itself as a block is kept out of the block dialog, and Ctrl asks for the
  // attribute editor in any case.
  if (GetInstancePrefix(placed) == kNoSpiceLetter && !ctrl && schematic && !isOwnFile) {
    return EditBlockInstance(document, index);
  }
  ComponentAttributeRequest request{.schematicPath = schematic.value_or("")};
  if (!ctrl) OfferLibraryModels(view, placed, request);
  // Two copies: edited goes to the dialog and before shows what was visible until then. The
  // stacking test below stands first in its condition, so the new texts are moved even when the
  // editor already reports a change.
  const SchSymbolInst before = placed;
  SchSymbolInst edited = placed;
  const std::optional<ComponentAttributeResult> result = EditComponentAttributes(edited, request);
  if (!result) return;
  // Texts that the editor made visible go below those that were shown.
  if (StackNewAttrWindows(before, edited) || result->modified)
    document.Edit([&](SchematicSheet& sheet) { sheet.instances[index] = edited; });
  switch (result->exit) {
    case AttributeEditorExit::kOk: return;
    case AttributeEditorExit::kOpenSymbol:
      if (edited.symbol) TheWorkspace().Open(DocumentKind::kSymbol, edited.symbol->path);
      return;
    case AttributeEditorExit::kOpenSchematic:
      document.OpenBlock(edited,
                         result->chosenArrayName.empty() ? std::string(GetInstName(edited)) : result->chosenArrayName);
      return;
  }
}

// Handles a right click on a part. Ctrl with Shift only lays its texts out anew; Ctrl alone passes
// over the component editor to the attribute editor; a plain click tries the component editor
// first and falls back on the attribute editor when there is none. A part that cannot be edited
// gets an explanation, and the click counts as handled in each case.
bool EditInstance(CAscView& view, std::size_t index, const PointerEvent& event) {
  const SchSymbolInst& placed = view.Doc().Sheet().instances[index];
  if (!IsInstanceEditable(placed)) {
    ExplainUneditable(view, placed);
    return true;
  }
  if (event.modifiers.ctrl && event.modifiers.shift) {
    view.Doc().Edit([&](SchematicSheet& sheet) {
      ResetBlockInstanceWindows(sheet.instances[index]);
      PlaceInstanceAttrWindows(sheet.instances[index], true);
    });
    return true;
  }
  if (placed.results && !placed.results->remarks.empty())
    ShowInstanceWarning(std::string(GetInstName(placed)), placed.results->remarks);
  SetStatusText(Format("Editing component: %s", GetInstName(placed)));
  SchSymbolInst edited = placed;
  const ComponentEdit result =
      event.modifiers.ctrl ? ComponentEdit::kNoEditor : EditComponent(edited, view.Doc().Sheet());
  if (result == ComponentEdit::kAccepted) {
    view.Doc().Edit([&](SchematicSheet& sheet) { sheet.instances[index] = std::move(edited); });
  } else if (result == ComponentEdit::kNoEditor) {
    EditAllAttributes(view, index, event.modifiers.ctrl);
  }
  SetStatusText({});
  return true;
}

// One text of a part. A text that changes its justification keeps the middle of its box where it was.
void EditAttribute(CAscView& view, std::size_t index, int id) {
  const SchSymbolInst& placed = view.Doc().Sheet().instances[index];
  // The instance name stays editable even on such a part.
  if (id != AttrIds().instName && IsValue2SubcktInstance(placed)) {
    const std::string_view description = placed.symbol->attrs.Value(AttrIds().description);
    return description.empty() ? MsgBoxF("This Component can not be edited.")
                               : MsgBoxF("%s\n\nThis Component can not be edited.", description);
  }
  const std::optional<AttributeText> answer = EditAttributeText(placed, id);
  if (!answer) return;
  view.Doc().Edit([&](SchematicSheet& sheet) {
    SchSymbolInst& instance = sheet.instances[index];
    instance.attrs.SetValue(id, NormalizeMicroSign(answer->text));
    const AttrWindow* window = FindEffectiveAttrWindow(instance, id);
    if (!window || window->justification == answer->justification) return;
    AttrWindow changed = *window;
    changed.justification = answer->justification;
    const SchAttr* attr = instance.attrs.Find(id);
    const std::optional<SheetBox> before = attr ? AttributeTextBox(instance, *attr) : std::nullopt;
    instance.attrs.SetWindow(id, changed);
    // Looked up again, as the first pointer may not outlive the change.
    attr = instance.attrs.Find(id);
    const std::optional<SheetBox> after = attr ? AttributeTextBox(instance, *attr) : std::nullopt;
    // Without both boxes the new justification stands and the anchor is left alone.
    if (!before || !after) return;
    // Shifts the anchor by how far the middle of the box moved. If the middle was at (100, 40) and
    // is now at (130, 40), the difference is (-30, 0). The anchor is kept in the part's own axes,
    // so that sheet vector is first turned back by the part's orientation.
    changed.anchor =
        changed.anchor + InverseTransformPoint(instance.transform.orientation, before->Centre() - after->Centre());
    instance.attrs.SetWindow(id, changed);
  });
}

void LabelNet(CAscView& view) {
  // The tool in hand ends before the dialog opens, so a cancelled or empty name leaves no tool at
  // all.
  view.StartExclusiveTool(nullptr);
  const std::optional<NetLabelName> label = EditNetName({});
  if (label && !label->name.empty()) view.StartTool(std::make_shared<PlaceFlagMode>(view, label->name, label->port));
}

// A test fixture that the browser opened instead takes the place of an empty sheet.
void PlaceComponent(CAscView& view) {
  view.StartExclusiveTool(nullptr);
  const std::optional<SymbolChoice> choice = PickSymbol(view.Doc().Path());
  if (!choice) return;
  if (choice->openedFixture) {
    // The view may go with its document, so the function returns without using it again.
    if (IsSheetEmpty(view.Doc().Sheet())) TheWorkspace().Close(view.Doc());
    return;
  }
  if (choice->path.empty()) return;
  if (const SymbolData* symbol = Symbols().LookupSymbol(choice->path, view.Doc().SearchDirectory()))
    view.StartTool(std::make_shared<PlaceComponentMode>(view, *symbol));
}

void EditDataFlag(CAscView& view, std::size_t index) {
  const std::shared_ptr<CRawData> data = view.Runs().OperatingPoint();
  if (!data) {
    return MsgBoxF(
        "                        No .op data is loaded.\n\nAfter you run a simulation, you will be able to edit this "
        "expression\nand the \"???\" will be replaced with the appropriate data.");
  }
  const SchDataFlag& flag = view.Doc().Sheet().dataFlags[index];
  CAddTracesDlg dialog(
      data, {flag.expression.empty() ? "$" : flag.expression, view.Doc().Scope().QualifyNetName(flag.netText)});
  if (!dialog.Run()) return;
  // The dialog can return several expressions and a flag holds one, so the first is taken; none at
  // all empties the flag.
  const std::string expression = dialog.Expressions().empty() ? "" : dialog.Expressions().front();
  if (expression == flag.expression) return;
  view.Doc().Edit([&](SchematicSheet& sheet) { sheet.dataFlags[index].expression = expression; });
}

}  // namespace

// The actions hold references to the view and its document, so both must live as long as the
// command map. The local helper isRunning is captured by copy, because it is gone when a command
// runs.
void AddEditingCommands(CAscView& view) {
  CAscDoc& document = view.Doc();
  CommandMap& commands = view.Commands();
  // Not while a run draws its waveforms from this sheet.
  const auto isRunning = [&view] { return view.Runs().Controller().IsRunning(); };
  commands.On(cmd::kUndo, [&] { document.Undo(); }).EnabledIf([&document, isRunning] {
    return document.CanUndo() && !isRunning();
  });
  commands.On(cmd::kRedo, [&] { document.Redo(); }).EnabledIf([&document, isRunning] {
    return document.CanRedo() && !isRunning();
  });

  commands.On(kPlaceComponent, [&] { PlaceComponent(view); });
  commands.On(kLabelNet, [&] { LabelNet(view); });
  commands.On(kPlaceResistor, [&] { PlaceLibraryPart(view, "res"); });
  commands.On(kPlaceCapacitor, [&] { PlaceLibraryPart(view, "cap"); });
  commands.On(kPlaceDiode, [&] { PlaceLibraryPart(view, "diode"); });
  commands.On(kPlaceInductor, [&] { PlaceLibraryPart(view, "ind"); });
  // Ground is a flag with the name 0, the ground node of SPICE.
  commands.On(kPlaceGround,
              [&] { view.StartExclusiveTool(std::make_shared<PlaceFlagMode>(view, "0", IoKind::kNone)); });
  commands.On(kPlaceBusTap, [&] { view.StartExclusiveTool(std::make_shared<PlaceBusTapMode>(view)); });
  commands.On(kDrawWire, [&] { view.StartExclusiveTool(std::make_shared<WireMode>(view)); });

  // Captures kind by value, because the action runs long after this helper has returned. The same
  // holds for tool in editTool.
  const auto shapeTool = [&](const Command& command, GraphicKind kind) {
    commands.On(command, [&view, kind] { view.StartExclusiveTool(std::make_shared<ShapeMode>(view, kind)); });
  };
  shapeTool(kDrawLine, GraphicKind::kLine);
  shapeTool(kDrawRectangle, GraphicKind::kRectangle);
  shapeTool(kDrawCircle, GraphicKind::kCircle);
  shapeTool(kDrawArc, GraphicKind::kArc);
  commands.On(kLineStyle, ChooseLineStyle);

  const auto editTool = [&](const Command& command, EditTool tool) {
    commands.On(command, [&view, tool] { view.StartExclusiveTool(std::make_shared<SelectMode>(view, tool)); });
  };
  editTool(kDelete, EditTool::kDelete);
  editTool(cmd::kCut, EditTool::kDelete);
  editTool(kDuplicate, EditTool::kDuplicate);
  editTool(kMove, EditTool::kMove);
  editTool(kDrag, EditTool::kDrag);
  // Copy puts a picture on the clipboard and then starts Duplicate. The elements reach another
  // window through FloatingSelectionView, not through the clipboard: Paste there takes what is in
  // hand here.
  commands.On(cmd::kCopy, [&] {
    view.CopyBitmapToClipboard();
    view.StartExclusiveTool(std::make_shared<SelectMode>(view, EditTool::kDuplicate));
  });
  commands.On(cmd::kPaste, [&] { PasteFloatingSelection(view, false); }).EnabledIf([&] {
    return FloatingSelectionView() && FloatingSelectionView() != &view;
  });

  const auto turns = [&view] { return TurningTool(view) && TurningTool(view)->OffersTurning(); };
  // The action uses the tool without a null test and relies on the condition turns. The keys go
  // through TurnByKey instead, which tests for itself.
  commands.On(kRotate, [&] { TurningTool(view)->Rotate(); }).EnabledIf(turns);
  commands.On(kMirror, [&] { TurningTool(view)->Mirror(); }).EnabledIf(turns);
  commands.On(kDeleteNet, [&] { DeleteNet(view); });
  commands.Forward(cmd::kFind, [&view]() { return HoldsSomething(view) ? &WhileInHand() : nullptr; });
  commands.On(kCreateSymbol, [&] {
    if (auto* symbol = dynamic_cast<SymbolRole*>(TheWorkspace().New(DocumentKind::kSymbol)))
      symbol->SetSearchDirectory(document.SearchDirectory());
  });
  commands.On(kCreateSheet, [&] {
    if (auto* sheet = dynamic_cast<CAscDoc*>(TheWorkspace().New(DocumentKind::kSchematic))) sheet->LookBeside(document);
  });
}

// hit.index counts in the list that hit.kind names, so each case must pass it to the editor of
// that list. A pin's net counts as its part. A bus tap has no editor but returns true, which keeps
// the menu closed. Other kinds are tried as shapes near the point.
bool EditAtRightClick(CAscView& view, const SheetHit& hit, const PointerEvent& event) {
  switch (hit.kind) {
    case HitKind::kInstance:
    case HitKind::kPinNet:
      if (EditInstance(view, hit.index, event)) return true;
      break;
    case HitKind::kText: EditSheetText(view, hit.index, event.modifiers.ctrl); return true;
    case HitKind::kAttribute: EditAttribute(view, hit.index, hit.attributeId); return true;
    case HitKind::kFlag: EditNetLabel(view.Doc(), hit.index); return true;
    case HitKind::kDataFlag: EditDataFlag(view, hit.index); return true;
    case HitKind::kBusTap: return true;
    default: break;
  }
  return EditShapeAt(view, event.At());
}

bool StepHistoryByKey(CAscView& view, const KeyEvent& event) {
  const Command* command = SchematicShortcuts().CommandFor(event);
  // During a run the key is not answered here, so no message claims that there is nothing to undo.
  if (view.Runs().Controller().IsRunning()) return false;
  if (command == &cmd::kUndo && !view.Doc().CanUndo()) {
    MsgBoxF("Nothing to Undo");
    return true;
  }
  if (command == &cmd::kRedo && !view.Doc().CanRedo()) {
    MsgBoxF("Nothing to Redo");
    return true;
  }
  // Also the way out when a step is possible: false leaves the key to the ordinary command.
  return false;
}

bool TurnByKey(CAscView& view, const KeyEvent& event) {
  const Command* command = SchematicShortcuts().CommandFor(event);
  TurningMode* tool = TurningTool(view);
  // OffersTurning is not asked, so a text that moves alone turns by key although the menu commands
  // are disabled for it. Without a tool that turns, the key is passed on.
  if (!tool || (command != &kRotate && command != &kMirror)) return false;
  if (command == &kRotate) {
    tool->Rotate();
  } else {
    tool->Mirror();
  }
  view.RefreshPointer();
  return true;
}

void ReannotateSheet(CAscView& view) {
  if (AskUser("Reannotate all reference designators?", MessageButtons::kYesNo) != Answer::kYes) return;
  view.Doc().Edit(AssignReferenceDesignators);
}

}  // namespace orvane
