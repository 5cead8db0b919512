/*
 * Builds the description from which the main window sets up a schematic window: its menus, toolbar
 * and keys, and the two factories for document and view. The menus only name commands; what a
 * command does is bound elsewhere, so a new item here also needs a binding. DraftItems and
 * ChangeItems serve both the Edit menu and the context menu of the sheet, so a change to either
 * shows in both. SchematicTemplate gathers the parts and points at the one shortcut table, which
 * SchematicShortcuts builds when first asked.
 */
#include "schematic/editor/schematic_template.h"

#include "platform/standard_commands.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/schematic_commands.h"
#include "viewer/wave_commands.h"

namespace orvane {
namespace {

using namespace sch_cmd;
using namespace sheet_cmd;

// clang-format off
MenuItems DraftItems() {
  // MenuItem gives the simulation command another label here, "SPICE Analysis". The Simulate menu
  // and the top level of the sheet's context menu list the same command without that label.
  return {kPlaceComponent, kPlaceResistor, kPlaceCapacitor, kPlaceInductor, kPlaceDiode, kSeparator,
          kDrawWire, kLabelNet, kPlaceGround, kPlaceBusTap, kSeparator,
          kPlaceText, kPlaceDirective, MenuItem(kEditSimulationCommand, "SPICE Analysis"),
          Submenu("Draw", {kDrawLine, kDrawRectangle, kDrawCircle, kDrawArc, kSeparator, kLineStyle})};
}

MenuItems ChangeItems() {
  return {cmd::kUndo, cmd::kRedo, kSeparator,
          cmd::kCut, cmd::kCopy, cmd::kPaste, kSeparator,
          kDelete, kDuplicate, kMove, kDrag, kRotate, kMirror, kSeparator,
          cmd::kFind};
}

MenuItem EditMenu() {
  MenuItems items = ChangeItems();
  items.push_back(kSeparator);
  // The vector that DraftItems returns lives until the loop ends, so its items can be moved out
  // instead of copied.
  for (MenuItem& item : DraftItems()) items.push_back(std::move(item));
  return Submenu("&Edit", std::move(items));
}

MenuItem ViewMenu() {
  return Submenu("&View", {cmd::kZoomArea, cmd::kZoomBack, cmd::kZoomToFit, cmd::kPan, kSeparator,
                           kShowGrid, kMarkUnconnectedPins, kMarkTextAnchors, kShowDataFlags, kSeparator,
                           kViewNetlist, cmd::kViewErrorLog, kSeparator,
                           Submenu("Bill of &Materials", {kShowBillOfMaterials, kCopyBillOfMaterials}),
                           Submenu("Efficiency &Report", {kShowEfficiencyReport, kCopyEfficiencyReport}), kSeparator,
                           cmd::kVisibleTraces, wave_cmd::kAutorangeY, kSetProbeReference});
}

// In the window of a block, the commands for running, pausing, halting, marching, clearing and
// marking act on the top sheet's run; SchematicRuns::OnBlockContextChanged binds them so.
MenuItem SimulateMenu() {
  return Submenu("&Simulate", {cmd::kRun, cmd::kPause, cmd::kHalt, kSeparator,
                               Submenu("Marching &Waveforms", {cmd::kMarchingStart, cmd::kMarchingPause}),
                               cmd::kClearWaveforms, Submenu("Efficiency Calculation", {kMarkStart, kMarkEnd}), kSeparator,
                               kEditSimulationCommand});
}

MenuItems Toolbar() {
  return {cmd::kZoomArea, cmd::kPan, cmd::kZoomBack, cmd::kZoomToFit, kSeparator,
          kDrawWire, kPlaceGround, kLabelNet, kPlaceResistor, kPlaceCapacitor, kPlaceInductor, kPlaceDiode,
          kPlaceComponent, kPlaceText, kPlaceDirective, kSeparator,
          kDelete, kDuplicate, kMove, kDrag, kRotate, kMirror, cmd::kUndo, cmd::kRedo};
}
// clang-format on

}  // namespace

// Joins the rows in the order before, shared, after: for a schematic 3 + 7 + 23 rows, so that F2
// to F4 lead on to F5 to F9. The rows hold the addresses of the commands passed in, so move, drag
// and placeText must outlive the table; a temporary would leave a dangling pointer.
std::vector<KeyShortcut> WithEditToolShortcuts(std::vector<KeyShortcut> before, const Command& move,
                                               const Command& drag, const Command& placeText,
                                               const std::vector<KeyShortcut>& after) {
  before.insert(before.end(), {{&kDelete, "Delete Mode", "F5"},
                               {&kDuplicate, "Duplicate Mode", "F6"},
                               {&move, "Move Mode", "F7"},
                               {&drag, "Drag Mode", "F8"},
                               {&cmd::kUndo, "Undo", "F9"},
                               {&cmd::kRedo, "Redo", "Shift+F9"},
                               {&placeText, "Place Comment Text", "T"}});
  before.insert(before.end(), after.begin(), after.end());
  return before;
}

ShortcutTable& SchematicShortcuts() {
  // Built at the first call and kept for the rest of the program, so each caller gets the same
  // table and sees changes made through the reference. Rows with only two values, such as Draw
  // Lines and Run Simulation, name a command that has no key here. Ctrl+Z is Zoom Area in this
  // window; Undo is on F9.
  static ShortcutTable table{ShortcutScope::kSchematic,
                             WithEditToolShortcuts({{&kPlaceComponent, "Place Component", "F2"},
                                                    {&kDrawWire, "Draw Wire Mode", "F3"},
                                                    {&kLabelNet, "Place Netname", "F4"}},
                                                   kMove, kDrag, kPlaceText,
                                                   {{&kPlaceDirective, "Place SPICE Directive", "S"},
                                                    {&kMarkUnconnectedPins, "Unconn. Pin Marks", "U"},
                                                    {&kMarkTextAnchors, "Text Anchor Marks", "A"},
                                                    {&kPlaceGround, "Place Ground", "G"},
                                                    {&kPlaceResistor, "Place Resistor", "R"},
                                                    {&kPlaceCapacitor, "Place Capacitor", "C"},
                                                    {&kPlaceInductor, "Place Inductor", "L"},
                                                    {&kPlaceDiode, "Place Diode", "D"},
                                                    {&kDrawLine, "Draw Lines"},
                                                    {&kDrawRectangle, "Draw Rectangles"},
                                                    {&kDrawCircle, "Draw Circles"},
                                                    {&kDrawArc, "Draw Arcs"},
                                                    {&cmd::kClearWaveforms, "Reset T=0", "0 )"},
                                                    {&kShowGrid, "Schematic Grid", "Ctrl+G"},
                                                    {&kRotate, "Rotate", "Ctrl+R"},
                                                    {&kMirror, "Mirror", "Ctrl+E"},
                                                    {&cmd::kZoomArea, "Zoom Area", "Ctrl+Z"},
                                                    {&cmd::kZoomBack, "Zoom Back", "Ctrl+B"},
                                                    {&cmd::kHalt, "Halt Simulation", "Ctrl+H"},
                                                    {&cmd::kRun, "Run Simulation"},
                                                    {&kPlaceBusTap, "Place BUS Tap"},
                                                    {&cmd::kZoomToFit, "Zoom to Fit", "Space"},
                                                    {&cmd::kViewErrorLog, "View SPICE Error Log", "Ctrl+L"}})};
  return table;
}

// makeView casts without a check, so it must be given a document of the type that makeDocument
// creates. The shortcut table is passed by address, which stays valid because the table is static.
DocumentTemplate SchematicTemplate() {
  return {.kind = DocumentKind::kSchematic,
          .makeDocument = [] { return std::make_unique<CAscDoc>(); },
          .makeView = [](Document& document) { return std::make_unique<CAscView>(static_cast<CAscDoc&>(document)); },
          .menus = {EditMenu(), Submenu("H&ierarchy", {kOpenSheetSymbol, kCreateSymbol, kCreateSheet}), ViewMenu(),
                    SimulateMenu(), Submenu("&Tools", {cmd::kCopyBitmap, cmd::kWriteMetafile, kExportNetlist})},
          .toolbar = Toolbar(),
          .shortcuts = &SchematicShortcuts()};
}

// Apart from kLabelNet, these commands are in no other menu here, as they act on the net that was
// clicked.
MenuItems NetContextMenu() { return {kHighlightNet, kDeleteNet, kLabelNet, kMarkReference, kPlaceDataFlag}; }

MenuItems SheetContextMenu() {
  // clang-format off
  return {cmd::kRun, cmd::kHalt, kEditSimulationCommand, kSeparator,
          cmd::kZoomArea, cmd::kZoomBack, cmd::kZoomToFit, kSeparator,
          Submenu("Draft", DraftItems()), Submenu("Edit", ChangeItems()), kSeparator,
          cmd::kVisibleTraces, kSetProbeReference, kShowDataFlags, kViewNetlist, cmd::kViewErrorLog};
  // clang-format on
}

}  // namespace orvane
