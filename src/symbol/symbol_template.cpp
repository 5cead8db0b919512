/*
 * Describes the symbol window to the application: its menus, toolbar and shortcuts, and how its
 * document and view are made. The small builders return fresh menu and toolbar values, which
 * SymbolTemplate() gathers into one DocumentTemplate. The shortcut table is different, as a single
 * table is shared and the template holds only its address.
 */
#include "symbol/symbol_template.h"

#include "platform/standard_commands.h"
#include "schematic/editor/schematic_template.h"
#include "symbol/asy_view.h"
#include "symbol/symbol_commands.h"

namespace orvane {
namespace {

using namespace sym_cmd;

// clang-format off
MenuItem EditMenu() {
  return Submenu("&Edit", {cmd::kUndo, cmd::kRedo, kSeparator,
                           kMove, kDrag, kRotate, kMirror, kDelete, kDuplicate, kSeparator,
                           Submenu("Draw", {kDrawLine, kDrawRectangle, kDrawCircle, kDrawArc, kSeparator, kLineStyle}),
                           kAddText, kAddPin, kSeparator,
                           kAttributeWindow, kEditAttributes});
}

// The letter after the ampersand is the one that opens the menu from the keyboard.
MenuItem HierarchyMenu() { return Submenu("H&ierarchy", {kOpenSchematic, kPinTable}); }

MenuItem ViewMenu() {
  return Submenu("&View", {kZoomIn, kZoomOut, cmd::kZoomToFit, kSeparator, kAnchorPoints});
}

MenuItems Toolbar() {
  return {kZoomIn, kZoomOut, cmd::kZoomToFit, kSeparator,
          kDrawLine, kDrawRectangle, kDrawCircle, kDrawArc, kAddText, kAddPin, kSeparator,
          kDelete, kDuplicate, kMove, kDrag, kRotate, kMirror, cmd::kUndo, cmd::kRedo};
}
// clang-format on

}  // namespace

ShortcutTable& SymbolShortcuts() {
  // Static because SymbolTemplate() gives out its address: the table must outlive each template
  // made from it. The entries in turn point to the commands instead of copying them.
  static ShortcutTable table{
      ShortcutScope::kSymbol,
      WithEditToolShortcuts({{&kAnchorPoints, "Object Anchors", "O"}, {&kAddPin, "Place Pin", "P"}}, kMove, kDrag,
                            kAddText,
                            {{&kDrawLine, "Draw Lines", "L"},
                             {&kDrawRectangle, "Draw Rectangles", "R"},
                             {&kDrawArc, "Draw Arcs", "A"},
                             {&kDrawCircle, "Draw Circles", "C"},
                             {&kRotate, "Rotate", "Ctrl+R"},
                             {&kMirror, "Mirror", "Ctrl+E"},
                             {&kEditAttributes, "Attribute Editor", "Ctrl+A"},
                             {&kAttributeWindow, "Attribute Window", "Ctrl+W"},
                             {&kZoomOut, "Zoom Back", "Ctrl+B"},
                             {&kZoomIn, "Zoom In", "Ctrl+Z"},
                             {&kPinTable, "Show Pin Table"}})};
  return table;
}

DocumentTemplate SymbolTemplate() {
  return {.kind = DocumentKind::kSymbol,
          .makeDocument = [] { return std::make_unique<CAsyDoc>(); },
          .makeView = [](Document& document) { return std::make_unique<CAsyView>(static_cast<CAsyDoc&>(document)); },
          .menus = {EditMenu(), HierarchyMenu(), ViewMenu(), Submenu("&Tools", {cmd::kCopyBitmap})},
          .toolbar = Toolbar(),
          .shortcuts = &SymbolShortcuts()};
}

}  // namespace orvane
