// What the mouse does in a schematic or symbol window. Each tool is one small class of this kind, which keeps what it
// has in hand as its own values, shows that in its overlay, and touches the document only when it is put down.
#pragma once

#include "platform/input.h"
#include "platform/pointers.h"
#include "schematic/drawing/sheet_painter.h"

namespace orvane {

// The tools that take what a box or a click picks, the same in the schematic and the symbol editors.
enum class EditTool { kDelete, kDuplicate, kMove, kDrag };

// The pointer that shows which of them is in use.
inline Pointer EditToolPointer(EditTool tool) {
  switch (tool) {
    case EditTool::kDelete: return Pointer::kScissors;
    case EditTool::kDuplicate: return Pointer::kDuplicate;
    case EditTool::kMove: return Pointer::kOpenHand;
    case EditTool::kDrag: break;
  }
  return Pointer::kClosedHand;
}

struct PointerEvent : MouseEvent {
  SheetMapping mapping;

  // Under the pointer: the nearest point whose coordinates are multiples of `step`.
  SheetPoint At(int step = 1) const { return mapping.ToSheet(point, step); }
};

// A mode may end itself, or start another, from any of these.
class PointerMode {
 public:
  virtual ~PointerMode() = default;

  // Of the left button.
  virtual void OnPress(const PointerEvent& /*event*/) {}
  virtual void OnRelease(const PointerEvent& /*event*/) {}

  // Also called when the mode starts, after each press and release, when a modifier key changes and when the sheet
  // moves under the pointer. The overlay is redrawn afterwards.
  virtual void OnMove(const PointerEvent& /*event*/) {}

  // False leaves the click to the view, which ends the mode.
  virtual bool OnRightClick(const PointerEvent& /*event*/) { return false; }

  // The mode is being left, for whatever reason.
  virtual void OnEnd() {}

  virtual void DrawOverlay(SheetPainter& /*painter*/) {}
  virtual Pointer Shape() const { return SchematicCrosshair(); }
  // For the status bar.
  virtual std::string Hint() const { return {}; }

  // Whether a drag moves the sheet. A drag with Shift held always does, and a tool does not see it.
  virtual bool PansOnDrag() const { return false; }
  // Whether the sheet scrolls by itself when the pointer nears the window's edge.
  virtual bool ScrollsAtEdge() const { return false; }
};

}  // namespace orvane
