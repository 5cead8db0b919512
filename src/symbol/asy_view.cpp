/*
 * Binds the commands of a symbol window to dialogs, tools and zoom steps, and keeps the zoom as a
 * multiple of the fitted size. A dialog works on a copy of what it edits, and a result that
 * differs goes back through the document's Edit, so that one dialog makes one undo step. The
 * document then calls OnSymbolChanged, which fits the symbol again or only updates the extents.
 * New texts, pins and attribute windows are not put into the symbol here: they go into a carried
 * set, which a placing tool takes over. The zoom is shared by the step commands, which set it, and
 * by the wheel, which derives it from the scale that results.
 */
#include "symbol/asy_view.h"

#include <cmath>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/line_style.h"
#include "platform/standard_commands.h"
#include "platform/workspace.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/drawing/element_drawing.h"
#include "schematic/drawing/sheet_drawing.h"
#include "schematic/editor/dialogs/symbol_attribute_dialogs.h"
#include "schematic/files/symbol_library.h"
#include "settings/settings.h"
#include "symbol/pin_dialogs.h"
#include "symbol/symbol_commands.h"
#include "symbol/symbol_drawing.h"
#include "text/dialogs/text_dialogs.h"

namespace orvane {
namespace {

// These two must agree with the ends of ZoomInStep and ZoomOutStep, which hold their own numbers:
// the zoom commands are disabled by comparing with these limits.
constexpr double kLeastZoom = 0.25;
constexpr double kMostZoom = 8;
// Enough for the largest zoom of a small symbol in a large window.
constexpr double kMostSymbolScale = 60;

bool IsZoom(double zoom, double step) { return std::abs(zoom - step) < 1e-6; }

MenuItems ContextMenu() {
  return {cmd::kUndo, cmd::kRedo, kSeparator, sym_cmd::kMove, sym_cmd::kDrag, sym_cmd::kDelete, sym_cmd::kDuplicate};
}

// The reverse of ApplyPinProperties: splits the stored code into a plain justification and the
// vertical flag. Code 0x21 gives 0x01 and vertical. A negative code is read as 0 and never as
// vertical, since its bits would otherwise pass the test for the vertical bit.
PinProperties PropertiesOf(const SymbolPin& pin) {
  const int code = static_cast<int>(pin.justification);
  const bool vertical = code > 0 && (code & kVerticalPinBit);
  return {.name = pin.pinName,
          .spiceOrder = pin.spiceOrder,
          .offset = pin.offset,
          .justification = static_cast<Justification>(vertical ? code & ~kVerticalPinBit : std::max(code, 0)),
          .vertical = vertical};
}

}  // namespace

double ZoomInStep(double zoom) {
  // Four times the zoom turns the steps 0.25, 0.5, 1, 2, 4 and 8 into the whole numbers 1, 2, 4,
  // 8, 16 and 32. A zoom close to a step counts as that step: 2.1 gives 8 and goes on to 4, while
  // 3 gives 12, matches no case and goes to 1.
  switch (RoundToInt(4 * zoom)) {
    case 32:
    case 16: return 8;
    case 8: return 4;
    case 4: return 2;
    case 2: return 1;
    case 1: return 0.5;
    default: return 1;
  }
}

double ZoomOutStep(double zoom) {
  switch (RoundToInt(4 * zoom)) {
    case 32: return 4;
    case 16: return 2;
    case 8: return 1;
    case 4: return 0.5;
    // The lowest step stays where it is, as 8 does in ZoomInStep.
    case 2:
    case 1: return 0.25;
    default: return 1;
  }
}

CAsyView::CAsyView(CAsyDoc& document) : SheetView(document) {
  // OnWheel computes the fitted scale with the same limit. If the two differed, a small symbol
  // that reaches the limit would get a wrong zoom from the wheel.
  SetMostScale(kMostSymbolScale);
  SetIdleMode(std::make_shared<SymbolTool>());
  AddCommands();
}

void CAsyView::AddCommands() {
  using namespace sym_cmd;
  CommandMap& commands = Commands();
  // The handler tests again what EnabledIf tests, and answers with a message when it runs with an
  // empty history.
  commands.On(cmd::kUndo, [this] { Doc().CanUndo() ? Doc().Undo() : MsgBoxF("Nothing to Undo"); }).EnabledIf([this] {
    return Doc().CanUndo();
  });
  commands.On(cmd::kRedo, [this] { Doc().CanRedo() ? Doc().Redo() : MsgBoxF("Nothing to Redo"); }).EnabledIf([this] {
    return Doc().CanRedo();
  });

  const auto selection = [&](const Command& command, EditTool kind) {
    // The handler outlives this method, so it captures the kind by value; a reference would dangle
    // once AddCommands returns. The same holds for the drawing commands below.
    commands.On(command, [this, kind] { StartSelection(kind); });
  };
  selection(kDelete, EditTool::kDelete);
  // Cut and Copy take nothing at once: they start the same tools as Delete and Duplicate.
  selection(cmd::kCut, EditTool::kDelete);
  selection(kDuplicate, EditTool::kDuplicate);
  selection(cmd::kCopy, EditTool::kDuplicate);
  selection(kMove, EditTool::kMove);
  selection(kDrag, EditTool::kDrag);
  // Rotate and Mirror act on what a tool holds, so they are disabled without a tool and while its
  // hand is empty.
  const auto holdsSomething = [this] {
    const SymbolTool* tool = CurrentTool();
    return tool && tool->InHand() && !tool->InHand()->IsEmpty();
  };
  commands.On(kRotate, [this] { TurnInHand(false); }).EnabledIf(holdsSomething);
  commands.On(kMirror, [this] { TurnInHand(true); }).EnabledIf(holdsSomething);

  const auto drawing = [&](const Command& command, GraphicKind kind) {
    commands.On(command, [this, kind] { StartDrawing(kind); });
  };
  drawing(kDrawLine, GraphicKind::kLine);
  drawing(kDrawRectangle, GraphicKind::kRectangle);
  drawing(kDrawCircle, GraphicKind::kCircle);
  drawing(kDrawArc, GraphicKind::kArc);
  commands.On(kLineStyle, [] {
    const auto answer =
        AskLineStyle(static_cast<PenStyle>(SymbolLineStyle()), false, SchematicColorOf(SchematicColor::kComponentBody),
                     SchematicColorOf(SchematicColor::kBackground));
    // Only the current style is set. The shapes already in the symbol keep theirs, and no undo
    // step is made.
    if (answer) SymbolLineStyle() = static_cast<ShapeStyle>(answer->style);
  });
  commands.On(kAddText, [this] { AddText(); });
  commands.On(kAddPin, [this] { AddPin(); });
  commands.On(kAttributeWindow, [this] { AddAttributeWindow(); });
  commands.On(kEditAttributes, [this] {
    EndTool();
    // The copy is taken after the tool has ended; taken before, it would overwrite whatever the
    // ending tool changed. If the dialog is refused, the copy is dropped and the history stays as
    // it was.
    SymbolData edited = Doc().Symbol();
    if (EditSymbolAttributes(edited)) Doc().Edit([&](SymbolData& symbol) { symbol = std::move(edited); });
  });
  commands.On(kPinTable, [this] { ShowPinTable(); });
  commands.On(kOpenSchematic, [this] { OpenSchematic(); }).EnabledIf([this] {
    // A symbol with a prefix does not offer a schematic. The lookup is the one that OpenSchematic
    // makes, so the command is enabled only when there is a file to open.
    return Doc().Symbol().attrs.Value(AttrIds().prefix).empty() &&
           ResolveSchematicFile(Doc().Symbol().name, SchematicFolder(Doc())).has_value();
  });
  commands
      .On(kAnchorPoints,
          [] {
            ShowSymbolAnchorPoints() = !ShowSymbolAnchorPoints();
            // The switch does not belong to one window, so the views of the symbol documents are
            // invalidated together.
            TheWorkspace().InvalidateTemplateViews(DocumentKind::kSymbol);
          })
      .CheckedIf([] { return ShowSymbolAnchorPoints(); });

  const auto zoomIn = [this] { SetZoom(ZoomInStep(zoom_)); };
  const auto zoomOut = [this] { SetZoom(ZoomOutStep(zoom_)); };
  const auto canZoomIn = [this] { return !IsZoom(zoom_, kMostZoom); };
  const auto canZoomOut = [this] { return !IsZoom(zoom_, kLeastZoom); };
  commands.On(kZoomIn, zoomIn).EnabledIf(canZoomIn);
  // The platform's area and back commands take the same single steps as Zoom In and Zoom Out. From
  // the fitted size, zooming in goes 2, 4, 8 and is then disabled.
  commands.On(cmd::kZoomArea, zoomIn).EnabledIf(canZoomIn);
  commands.On(kZoomOut, zoomOut).EnabledIf(canZoomOut);
  commands.On(cmd::kZoomBack, zoomOut).EnabledIf(canZoomOut);
  commands.On(cmd::kZoomToFit, [this] { SetZoom(1); }).EnabledIf([this] { return !IsZoom(zoom_, 1); });
}

void CAsyView::OnInitialUpdate(const OpenOptions& options) {
  if (TheWorkspace().IsSingleDocumentOpen()) TheWorkspace().Maximize(Doc());
  SheetView::OnInitialUpdate(options);
}

// Zoom 1 fits the symbol to the window; a larger zoom magnifies about the middle of what shows.
void CAsyView::SetZoom(double zoom) {
  zoom_ = zoom;
  const SheetBox fitted = ComputeExtents();
  // At the fitted size or smaller, the view returns to the middle of the symbol, so a symbol that
  // was scrolled away comes back. For a fitted box 200 wide and 100 high, zoom 2 shows 50 to each
  // side of the centre and 25 above and below it.
  const SheetPoint centre = zoom <= 1 ? fitted.Centre() : VisibleBox().Centre();
  const int halfWidth = static_cast<int>(fitted.Width() / zoom / 2);
  const int halfHeight = static_cast<int>(fitted.Height() / zoom / 2);
  ZoomTo({centre.x - halfWidth, centre.y - halfHeight, centre.x + halfWidth, centre.y + halfHeight});
}

void CAsyView::OnSymbolChanged() {
  // Only a view at the fitted size follows the symbol as it grows or shrinks. At another zoom the
  // user's view stays, and only the extents are brought up to date.
  if (IsZoom(zoom_, 1)) {
    ZoomToFit();
  } else {
    UpdateExtents();
  }
}

void CAsyView::OnWheel(const MouseEvent& event, int notches) {
  SheetView::OnWheel(event, notches);
  // The base class has already changed the scale, so the zoom is worked out backwards: scale 6
  // where the fit would be 3 gives zoom 2. Without this the step commands would go on from an old
  // zoom. A fitted scale of 0 gives 1 rather than a division by zero.
  const double fitted = FitSheetBox(ComputeExtents(), ClientRect(), kMostSymbolScale).scale;
  zoom_ = fitted > 0 ? Mapping().scale / fitted : 1;
}

SheetBox CAsyView::ComputeExtents() const { return SymbolFitBox(Doc().Symbol()); }

void CAsyView::DrawContents(SheetPainter& painter) {
  if (painter.GetCanvas().IsScreen() && !LiveSettings().showSchematicGrid) DrawGridDots(painter);
  const SymbolTool* tool = CurrentTool();
  // What the tool holds is drawn along with the symbol, and the origin marker comes last so that
  // neither covers it.
  DrawEditedSymbol(painter, Doc().Symbol(), tool ? tool->InHand() : nullptr);
  DrawOriginMarker(painter);
}

void CAsyView::OnRightClick(const PointerEvent& event) {
  // EditAt also gives true when its dialog was cancelled, so the menu appears only where there was
  // nothing to edit.
  if (!EditAt(event.At())) ShowContextMenu(ContextMenu(), event.point);
}

bool CAsyView::EditAt(SheetPoint point) {
  const SymbolData& symbol = Doc().Symbol();
  // The first hit wins, so the order matters where elements overlap: a pin that lies on a line of
  // the body opens the pin's dialog, not the line's.
  if (const auto pin = FindPinAt(symbol, point)) return EditPin(*pin);
  if (const auto text = FindTextAt(symbol, point)) return EditText(*text);
  if (const auto window = FindAttrWindowAt(symbol, point)) return EditWindow(*window);
  if (const auto shape = FindShapeAt(symbol, point)) return EditShape(*shape);
  return false;
}

bool CAsyView::EditPin(std::size_t index) {
  const SymbolPin& pin = Doc().Symbol().pins[index];
  PinProperties properties = PropertiesOf(pin);
  // An order of 0 stands for none, and the dialog accepts only 1 and above, so a free number is
  // offered. Accepting it unchanged still alters the pin and makes an undo step.
  if (properties.spiceOrder == 0) properties.spiceOrder = NextFreeSpiceOrder(Doc().Symbol());
  const std::optional<PinProperties> edited = EditPinProperties(properties);
  if (!edited) return true;
  // Starting from the whole pin keeps the fields that the dialog does not show.
  SymbolPin changed = pin;
  ApplyPinProperties(changed, *edited);
  if (changed != pin) Doc().Edit([&](SymbolData& symbol) { symbol.pins[index] = changed; });
  return true;
}

bool CAsyView::EditText(std::size_t index) {
  const SchText& text = Doc().Symbol().texts[index];
  SchText edited = text;
  if (!CSymTextDlg(edited).Edit() || edited == text) return true;
  Doc().Edit([&](SymbolData& symbol) {
    // Emptying a text is the way to delete it here, so that no invisible text stays in the symbol.
    if (edited.text.empty()) {
      symbol.texts.erase(symbol.texts.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      symbol.texts[index] = edited;
    }
  });
  return true;
}

// The shown text becomes the value only when it was edited, so that a window's placeholder never does.
bool CAsyView::EditWindow(int id) {
  const SymbolData& symbol = Doc().Symbol();
  // The id must have a window, since the result is used without a test; EditAt passes only an id
  // it has just found.
  const AttrWindow window = *symbol.attrs.FindWindow(id);
  const std::string shown = AttrWindowText(symbol, id);
  const auto edited =
      EditSymbolAttribute(AttrRegistry().AttrNameFromId(id), shown, id != AttrIds().instName, window.justification);
  if (!edited) return true;
  const bool textChanged = edited->contents != shown;
  if (!textChanged && edited->justification == window.justification) return true;
  Doc().Edit([&](SymbolData& changed) {
    changed.attrs.SetWindow(id, {window.anchor, edited->justification});
    if (textChanged) changed.attrs.SetValue(id, edited->contents);
  });
  return true;
}

bool CAsyView::EditShape(SymbolElement element) {
  const SymbolData& symbol = Doc().Symbol();
  const std::size_t i = element.index;
  ShapeStyle style = ShapeStyle::kSolid;
  switch (element.part) {
    case SymbolPart::kLine: style = symbol.lines[i].lineStyle; break;
    case SymbolPart::kRectangle: style = symbol.rectangles[i].lineStyle; break;
    case SymbolPart::kCircle: style = symbol.circles[i].lineStyle; break;
    case SymbolPart::kArc: style = symbol.arcs[i].lineStyle; break;
    // Other parts have no line style, so the click counts as not handled.
    default: return false;
  }
  const auto answer = AskLineStyle(static_cast<PenStyle>(style), true, SchematicColorOf(SchematicColor::kComponentBody),
                                   SchematicColorOf(SchematicColor::kBackground));
  // Deletion is tested before the style, because a shape can be deleted with its style left as it
  // was.
  if (!answer || (!answer->deleteRequested && static_cast<ShapeStyle>(answer->style) == style)) return true;
  Doc().Edit([&](SymbolData& changed) {
    if (answer->deleteRequested) return DeleteElements(changed, {{element}});
    const ShapeStyle chosen = static_cast<ShapeStyle>(answer->style);
    switch (element.part) {
      case SymbolPart::kLine: changed.lines[i].lineStyle = chosen; break;
      case SymbolPart::kRectangle: changed.rectangles[i].lineStyle = chosen; break;
      case SymbolPart::kCircle: changed.circles[i].lineStyle = chosen; break;
      // Only an arc can arrive here, as the switch above has already turned away the other parts.
      default: changed.arcs[i].lineStyle = chosen; break;
    }
  });
  return true;
}

void CAsyView::StartSelection(EditTool kind) {
  StartTool(std::make_shared<SelectionTool>(*this, kind));
  if (kind == EditTool::kDuplicate) CopyBitmapToClipboard();
}

void CAsyView::StartDrawing(GraphicKind kind) { StartTool(std::make_shared<DrawShapeTool>(*this, kind)); }

void CAsyView::TurnInHand(bool mirror) {
  if (SymbolTool* tool = CurrentTool(); tool && tool->Turn(mirror)) RefreshPointer();
}

void CAsyView::AddText() {
  EndTool();
  SchText text{.justification = Justification::kLeft};
  // Neither a cancelled nor an empty text starts a tool.
  if (!CSymTextDlg(text).Edit() || text.text.empty()) return;
  CarriedSet carried;
  carried.texts.push_back({text, {}});
  StartTool(std::make_shared<PlaceElementTool>(*this, std::move(carried)));
}

void CAsyView::AddPin() {
  EndTool();
  const std::optional<PinProperties> properties = EditPinProperties({.spiceOrder = NextFreeSpiceOrder(Doc().Symbol())});
  if (!properties) return;
  SymbolPin pin;
  ApplyPinProperties(pin, *properties);
  CarriedSet carried;
  carried.pins.push_back({pin, {}});
  StartTool(std::make_shared<PlaceElementTool>(*this, std::move(carried)));
}

void CAsyView::AddAttributeWindow() {
  EndTool();
  const std::optional<int> id = ChooseAttributeWindow();
  if (!id || *id < 0) return;
  const AttrWindow* present = Doc().Symbol().attrs.FindWindow(*id);
  // The last member tells whether the window is new. An attribute that already has a window is
  // picked up with its own anchor and justification, so it is moved rather than added twice.
  HeldWindow held{*id, present ? *present : AttrWindow{{}, Justification::kLeft}, !present};
  // A hidden window could not be seen while it is carried, so it becomes centred.
  if (!held.window.IsVisible()) held.window.justification = Justification::kCenter;
  CarriedSet carried{.carry = {held.window.anchor, held.window.anchor}};
  carried.windows.push_back(held);
  StartTool(std::make_shared<PlaceElementTool>(*this, std::move(carried)));
}

void CAsyView::ShowPinTable() {
  EndTool();
  if (Doc().Symbol().pins.empty()) return MsgBoxF("There are no pins in the symbol to Edit/View.");
  if (std::optional<std::vector<SymbolPin>> pins = EditPinTable(Doc().Symbol().pins))
    Doc().Edit([&](SymbolData& symbol) { symbol.pins = std::move(*pins); });
}

void CAsyView::OpenSchematic() {
  const std::optional<std::string> path = ResolveSchematicFile(Doc().Symbol().name, SchematicFolder(Doc()));
  // The file is looked up again because it may have gone since the command was enabled; then
  // nothing happens.
  if (path) TheWorkspace().Open(DocumentKind::kSchematic, *path);
}

std::string SchematicFolder(const CAsyDoc& document) {
  return document.SearchDirectory().empty() ? StripFileName(document.Path()) : document.SearchDirectory();
}

}  // namespace orvane
