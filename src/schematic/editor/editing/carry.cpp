/*
 * Moves the marked elements of a sheet with the pointer, copies them out as a group, and merges or
 * settles them once they are down. The state bits on each element steer this: moving reads them
 * and leaves them set, while settling clears them and so has to come after the move.
 */
#include "schematic/editor/editing/carry.h"

#include <algorithm>

#include "schematic/attributes/justification.h"
#include "schematic/files/bounds.h"
#include "schematic/files/instance.h"
#include "schematic/files/sheet_elements.h"

namespace orvane {
namespace {

// The window's anchor is kept in the symbol's own axes, so the pointer's displacement on the sheet
// goes through the inverse of the instance's orientation before it is added. The instance's offset
// plays no part, as this is a difference of two points.
void MoveAttributeText(SchSymbolInst& instance, const Carry& carry, SheetPoint cursor) {
  const AttrWindow* window = FindEffectiveAttrWindow(instance, instance.movingAttribute);
  if (!window) return;
  const Orientation orientation = instance.transform.orientation;
  AttrWindow moved = *window;
  moved.anchor = moved.anchor + InverseTransformPoint(orientation, cursor - carry.anchor);
  if (IsShown(moved.justification)) {
    // The turn applies to the text as the sheet shows it: the justification is brought into sheet
    // terms, turned there, and brought back. Turning the stored value directly would go wrong on a
    // rotated or mirrored instance.
    const Justification shown = OrientJustification(moved.justification, orientation);
    moved.justification = UnorientJustification(OrientJustification(shown, carry.turn), orientation);
  }
  instance.attrs.SetWindow(instance.movingAttribute, moved);
}

void MoveInstance(SchSymbolInst& instance, const Carry& carry, SheetPoint cursor) {
  if (instance.state & kAttributeOnly) {
    MoveAttributeText(instance, carry, cursor);
  } else {
    instance.transform.offset = carry.Apply(instance.transform.offset, cursor);
    instance.transform.orientation = ComposeOrientations(instance.transform.orientation, carry.turn);
  }
  // Both branches change what the instance covers, so its bounds are computed anew either way.
  ComputeInstanceBounds(instance);
}

template <typename Element>
void AppendAll(std::vector<Element>& into, std::vector<Element>& from) {
  for (Element& element : from) {
    element.state = 0;
    into.push_back(std::move(element));
  }
}

}  // namespace

void MoveMarkedElements(SchematicSheet& sheet, const Carry& carry, SheetPoint cursor) {
  for (SchText& text : sheet.texts) {
    if (!(text.state & kSelected)) continue;
    text.justification = OrientJustification(text.justification, carry.turn);
    text.anchor = carry.Apply(text.anchor, cursor);
  }
  // These go in without a test for kSelected, because an element being stretched may have just one
  // of its points marked.
  for (auto* shapes : {&sheet.lines, &sheet.rectangles, &sheet.circles}) {
    for (SchShape& shape : *shapes) CarryMarkedPoints(shape, carry, cursor);
  }
  for (SchArc& arc : sheet.arcs) CarryMarkedPoints(arc, carry, cursor);
  for (SchWire& wire : sheet.wires) CarryMarkedPoints(wire, carry, cursor);
  for (SchBusTap& tap : sheet.busTaps) {
    if (tap.state & kSelected) CarryMarkedPoints(tap, carry, cursor);
  }
  for (SchFlag& flag : sheet.flags) {
    if (flag.state & kSelected) flag.point = carry.Apply(flag.point, cursor);
  }
  for (SchDataFlag& flag : sheet.dataFlags) {
    if (flag.state & kSelected) flag.point = carry.Apply(flag.point, cursor);
  }
  for (SchSymbolInst& instance : sheet.instances) {
    if (instance.state & kSelected) MoveInstance(instance, carry, cursor);
  }
}

SchematicSheet MarkedElements(const SchematicSheet& sheet) {
  SchematicSheet marked;
  const auto keep = [](auto& into, const auto& from) {
    std::ranges::copy_if(from, std::back_inserter(into), [](const auto& element) { return element.state != 0; });
  };
  keep(marked.instances, sheet.instances);
  keep(marked.flags, sheet.flags);
  keep(marked.dataFlags, sheet.dataFlags);
  keep(marked.texts, sheet.texts);
  keep(marked.lines, sheet.lines);
  keep(marked.rectangles, sheet.rectangles);
  keep(marked.circles, sheet.circles);
  keep(marked.arcs, sheet.arcs);
  keep(marked.busTaps, sheet.busTaps);
  // Wires that a drag cut carry a mark too, but they are due for deletion and do not belong to the
  // group.
  std::ranges::copy_if(sheet.wires, std::back_inserter(marked.wires),
                       [](const SchWire& wire) { return wire.state != 0 && !(wire.state & kCutByDrag); });
  return marked;
}

void SettleMarkedElements(SchematicSheet& sheet) {
  // The deletion finds its wires by their mark, so it must run before the marks are cleared.
  DeleteElementsByFlags(sheet, kCutByDrag);
  ClearElementStates(sheet);
}

// The group is taken by value because its elements are moved out of it.
void AppendElements(SchematicSheet& sheet, SchematicSheet group) {
  AppendAll(sheet.instances, group.instances);
  AppendAll(sheet.flags, group.flags);
  AppendAll(sheet.dataFlags, group.dataFlags);
  AppendAll(sheet.texts, group.texts);
  AppendAll(sheet.lines, group.lines);
  AppendAll(sheet.rectangles, group.rectangles);
  AppendAll(sheet.circles, group.circles);
  AppendAll(sheet.arcs, group.arcs);
  AppendAll(sheet.wires, group.wires);
  AppendAll(sheet.busTaps, group.busTaps);
}

}  // namespace orvane
