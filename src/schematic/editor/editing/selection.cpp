/*
 * Turns a box or a click into state bits on the sheet's own elements, with Selection as a short
 * summary. SelectInBox drops temporary wires and old marks, marks what the box holds, and falls
 * back to the item at its centre when it counted nothing. For a drag, PrepareDrag then spreads the
 * finished marks to touching wires and labels and adds joint wires. The last two functions only
 * read the bits.
 */
#include "schematic/editor/editing/selection.h"

#include <algorithm>

#include "foundation/numbers.h"
#include "schematic/drawing/hit_test.h"
#include "schematic/files/bounds.h"
#include "schematic/files/instance.h"
#include "schematic/files/sheet_elements.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr unsigned kEndBits = kFirstPointMoves | kSecondPointMoves;
constexpr unsigned kShapeMarks =
    kSelected | kFirstPointMoves | kSecondPointMoves | kThirdPointMoves | kFourthPointMoves;

bool IsOblique(const SchWire& wire) { return wire.p1.x != wire.p2.x && wire.p1.y != wire.p2.y; }

// Rounds each coordinate to the nearest grid line, so that a cut gets a joint on the grid: with a
// grid of 16, 23 becomes 16 and 25 becomes 32.
SheetPoint SnappedToGrid(SheetPoint point) {
  const auto snap = [](int v) { return kSheetGrid * RoundToInt(static_cast<double>(v) / kSheetGrid); };
  return {snap(point.x), snap(point.y)};
}

// Lets each unselected wire that ends at the point stretch from there; selected ones are skipped
// because they move whole. The bits add up, so a wire between two moving points gets both marks by
// two calls, while a wire of no length gets only the first.
void MarkWireEndsAt(SchematicSheet& sheet, SheetPoint point) {
  for (SchWire& wire : sheet.wires) {
    if (wire.state & kSelected) continue;
    if (wire.p1 == point) {
      wire.state |= kFirstPointMoves;
    } else if (wire.p2 == point) {
      wire.state |= kSecondPointMoves;
    }
  }
}

void SelectFlagsAt(SchematicSheet& sheet, SheetPoint point) {
  for (SchFlag& flag : sheet.flags) {
    if (flag.point == point) flag.state |= kSelected;
  }
}

// Pins of selected instances do not count, since they move along and need no joint. ForEachPin
// goes on after a match, so `found` has to keep it.
bool IsUnselectedPinAt(const SchematicSheet& sheet, SheetPoint point, const SchSymbolInst* except) {
  return std::ranges::any_of(sheet.instances, [&](const SchSymbolInst& instance) {
    if (&instance == except || (instance.state & kSelected)) return false;
    bool found = false;
    ForEachPin(instance, [&](const SymbolPin& pin, std::size_t, SheetPoint at) {
      found = found || (pin.IsConnectable() && at == point);
    });
    return found;
  });
}

bool IsUnselectedFlagAt(const SchematicSheet& sheet, SheetPoint point) {
  return std::ranges::any_of(sheet.flags,
                             [&](const SchFlag& flag) { return !(flag.state & kSelected) && flag.point == point; });
}

// Cuts the wire where it was picked; each half then stretches from its outer end.
void CutWire(SchematicSheet& sheet, std::size_t index, SheetPoint at) {
  // The halves are built before either is added, because push_back may move the list and leave
  // `wire` dangling. The wire itself stays, marked kCutByDrag, beside two floating halves that
  // share the moving point: (0,0)-(64,32) cut at (32,16) gives (0,0)-(32,16) and (32,16)-(64,32).
  SchWire& wire = sheet.wires[index];
  wire.state |= kCutByDrag;
  const SchWire first{wire.p1, at, kFloating | kSecondPointMoves};
  const SchWire second{at, wire.p2, kFloating | kFirstPointMoves};
  sheet.wires.push_back(first);
  sheet.wires.push_back(second);
}

void SelectSingle(SchematicSheet& sheet, SheetPoint point, EditTool tool, Selection& selection) {
  // The box counted nothing when this runs, so both flags still stand at true and have to be reset
  // before the hit decides them.
  selection.onlyTextsAndShapes = selection.onlyShapes = false;
  const SheetHit hit = HitTestItem(sheet, point, PinHits::kInstance);
  const bool moves = tool == EditTool::kMove || tool == EditTool::kDrag;
  switch (hit.kind) {
    case HitKind::kDataFlag: sheet.dataFlags[hit.index].state |= kSelected; break;
    case HitKind::kBusTap: sheet.busTaps[hit.index].state |= kSelected; break;
    case HitKind::kFlag: sheet.flags[hit.index].state |= kSelected; break;
    case HitKind::kInstance:
    case HitKind::kPinNet: sheet.instances[hit.index].state |= kSelected; break;
    case HitKind::kText:
      sheet.texts[hit.index].state |= kSelected;
      selection.onlyTextsAndShapes = true;
      break;
    case HitKind::kAttribute: {
      SchSymbolInst& instance = sheet.instances[hit.index];
      instance.state |= kSelected;
      // Move and Drag take the text alone, and kAttributeOnly keeps the instance's pins from
      // pulling wires; other tools take the whole instance.
      if (moves) {
        instance.state |= kAttributeOnly;
        instance.movingAttribute = hit.attributeId;
        selection.movesAttribute = true;
      }
      break;
    }
    case HitKind::kWire:
      // An ambiguous hit takes nothing, and the count stays at zero.
      if (hit.isAmbiguous) return;
      // The halves of a cut wire carry end marks but not kSelected, so PrepareDrag treats them as
      // wires that stretch.
      if (tool == EditTool::kDrag && LiveSettings().cutAngledWires && IsOblique(sheet.wires[hit.index])) {
        CutWire(sheet, hit.index, SnappedToGrid(point));
      } else {
        sheet.wires[hit.index].state |= kSelected;
      }
      break;
    case HitKind::kNothing: {
      // The search goes on after a find, so a point near both a line and a circle takes both, at
      // most one shape of each kind.
      for (const GraphicKind kind :
           {GraphicKind::kLine, GraphicKind::kArc, GraphicKind::kCircle, GraphicKind::kRectangle}) {
        const std::optional<GraphicHit> shape = FindShapeNear(sheet, point, kind);
        if (!shape) continue;
        selection.onlyShapes = true;
        switch (kind) {
          case GraphicKind::kLine: sheet.lines[shape->index].state |= kSelected; break;
          case GraphicKind::kArc: sheet.arcs[shape->index].state |= kSelected; break;
          case GraphicKind::kCircle: sheet.circles[shape->index].state |= kSelected; break;
          case GraphicKind::kRectangle: sheet.rectangles[shape->index].state |= kSelected; break;
        }
      }
      return;
    }
  }
  selection.count = 1;
}

template <typename Element>
int CountWith(const std::vector<Element>& elements, unsigned bits, unsigned without = 0) {
  return static_cast<int>(std::ranges::count_if(
      elements, [&](const Element& element) { return (element.state & bits) && !(element.state & without); }));
}

}  // namespace

Selection SelectInBox(SchematicSheet& sheet, SheetBox box, EditTool tool) {
  // The floating wires are found by their state, so they have to go before the states are cleared.
  DeleteElementsByFlags(sheet, kFloating);
  ClearElementStates(sheet);
  const bool drag = tool == EditTool::kDrag;
  Selection selection{.onlyTextsAndShapes = true, .onlyShapes = true};
  int& count = selection.count;
  const auto mark = [&](auto& element, bool inside) {
    if (!inside) return;
    element.state |= kSelected;
    ++count;
  };

  for (SchSymbolInst& instance : sheet.instances)
    mark(instance, !IsHiddenTitleBlock(instance) && !instance.bounds.IsEmpty() && box.Contains(instance.bounds));
  for (SchFlag& flag : sheet.flags) mark(flag, box.Contains(flag.point));
  for (SchDataFlag& flag : sheet.dataFlags) mark(flag, box.Contains(flag.point));
  for (SchWire& wire : sheet.wires) {
    const bool first = box.Contains(wire.p1);
    const bool second = box.Contains(wire.p2);
    mark(wire, first && second);
    if (drag && first != second) wire.state |= first ? kFirstPointMoves : kSecondPointMoves;
  }
  for (SchBusTap& tap : sheet.busTaps) mark(tap, box.Contains(tap.p1) && box.Contains(tap.p2));
  // The order of the lists matters: only components, labels, wires and bus taps have been counted
  // so far, so a count above zero means that more than texts and shapes is taken. The same test
  // after the texts settles onlyShapes.
  if (count > 0) selection.onlyTextsAndShapes = false;

  for (SchText& text : sheet.texts) mark(text, IsShown(text.justification) && box.Contains(TextBounds(text)));
  if (count > 0) selection.onlyShapes = false;

  const auto markShape = [&](auto& shape) {
    shape.state = StretchMask(shape, box, drag);
    if (shape.state & kShapeMarks) ++count;
  };
  // Lines, rectangles and circles share one element type and fit in one loop; arcs have their own.
  for (auto* shapes : {&sheet.lines, &sheet.rectangles, &sheet.circles}) std::ranges::for_each(*shapes, markShape);
  std::ranges::for_each(sheet.arcs, markShape);

  if (count == 0) SelectSingle(sheet, box.Centre(), tool, selection);
  // An attribute that moves by itself must leave the wires on its instance's pins alone.
  if (drag && !selection.movesAttribute) PrepareDrag(sheet);
  return selection;
}

void PrepareDrag(SchematicSheet& sheet) {
  for (const SchSymbolInst& instance : sheet.instances) {
    if (!(instance.state & kSelected) || (instance.state & kAttributeOnly)) continue;
    ForEachPin(instance, [&](const SymbolPin& pin, std::size_t, SheetPoint at) {
      if (pin.IsConnectable()) MarkWireEndsAt(sheet, at);
    });
  }
  for (const SchFlag& flag : sheet.flags) {
    if (flag.state & kSelected) MarkWireEndsAt(sheet, flag.point);
  }
  // A label on the moving end of a stretched wire is taken too, or it would stay behind when the
  // end leaves.
  for (std::size_t i = 0; i < sheet.wires.size(); ++i) {
    const SchWire wire = sheet.wires[i];
    if (!(wire.state & kSelected) && (wire.state & kEndBits))
      SelectFlagsAt(sheet, wire.state & kFirstPointMoves ? wire.p1 : wire.p2);
  }
  for (std::size_t i = 0; i < sheet.wires.size(); ++i) {
    const SchWire wire = sheet.wires[i];
    if (!(wire.state & kSelected)) continue;
    for (const SheetPoint end : {wire.p1, wire.p2}) {
      MarkWireEndsAt(sheet, end);
      SelectFlagsAt(sheet, end);
    }
  }

  // What touches without a wire gets one, which the drag stretches.
  std::vector<SheetPoint> joints;
  for (const SchDataFlag& flag : sheet.dataFlags) {
    if ((flag.state & kSelected) && IsUnselectedPinAt(sheet, flag.point, nullptr)) joints.push_back(flag.point);
  }
  for (const SchFlag& flag : sheet.flags) {
    if ((flag.state & kSelected) && IsUnselectedPinAt(sheet, flag.point, nullptr)) joints.push_back(flag.point);
  }
  for (const SchSymbolInst& instance : sheet.instances) {
    if (!(instance.state & kSelected) || (instance.state & kAttributeOnly)) continue;
    ForEachPin(instance, [&](const SymbolPin& pin, std::size_t, SheetPoint at) {
      if (pin.IsConnectable() && (IsUnselectedFlagAt(sheet, at) || IsUnselectedPinAt(sheet, at, &instance)))
        joints.push_back(at);
    });
  }
  // The first point stays and the second moves with the drag. These wires come last:
  // MarkWireEndsAt would otherwise match their first point and set that moving as well.
  for (const SheetPoint at : joints) sheet.wires.push_back({at, at, kFloating | kSecondPointMoves});
}

bool SelectionFitsLists(const SchematicSheet& sheet) {
  const auto fits = [](int count, int most = kMostCarried) { return count <= most; };
  const unsigned stretched = kEndBits | kThirdPointMoves | kFourthPointMoves;
  // The limit for whole wires is 3 * 511 + 2, so 1535 pass and 1536 do not. Wires and lines that
  // only stretch are also counted apart from those taken whole.
  return fits(CountWith(sheet.instances, kSelected)) && fits(CountWith(sheet.flags, kSelected)) &&
         fits(CountWith(sheet.dataFlags, kSelected)) && fits(CountWith(sheet.texts, kSelected)) &&
         fits(CountWith(sheet.busTaps, kSelected)) && fits(CountWith(sheet.wires, kSelected), 3 * kMostCarried + 2) &&
         fits(CountWith(sheet.wires, kEndBits, kSelected)) && fits(CountWith(sheet.lines, kShapeMarks)) &&
         fits(CountWith(sheet.rectangles, kShapeMarks)) && fits(CountWith(sheet.circles, kShapeMarks)) &&
         fits(CountWith(sheet.arcs, kShapeMarks)) && fits(CountWith(sheet.lines, stretched, kSelected));
}

bool AnyElementHasState(const SchematicSheet& sheet, unsigned bits) {
  bool found = false;
  ForEachElementList(sheet, [&](const auto& elements) {
    found = found || std::ranges::any_of(elements, [&](const auto& element) { return (element.state & bits) != 0; });
  });
  return found;
}

}  // namespace orvane
