// The commands of a symbol window, beside the standard ones.
#pragma once

#include "platform/command.h"
#include "schematic/editor/schematic_commands.h"

namespace orvane::sym_cmd {

// Those that mean the same as in a schematic.
using sch_cmd::kDelete;
using sch_cmd::kDrawCircle;
using sch_cmd::kDrawLine;
using sch_cmd::kDuplicate;
using sch_cmd::kLineStyle;
using sch_cmd::kMirror;
using sch_cmd::kRotate;

// Editing.
inline constexpr Command kMove{"&Move", "Move what is clicked or boxed", "move"};
// Where kMove takes whole elements, this takes the points in the box: a line with one end boxed
// keeps its other end where it is. PickInBox makes the difference through its `drag` argument.
inline constexpr Command kDrag{"Dr&ag", "Move the points that are boxed, stretching their shapes", "drag"};

// Drawing.
inline constexpr Command kDrawRectangle{"Rect", "Draw a rectangle", "rectangle"};
// The points are asked for in the order in which an SchArc holds them: p1, p2, start, end.
inline constexpr Command kDrawArc{"Arc", "Draw an arc: two corners of its ellipse, then its start and end", "arc"};
inline constexpr Command kAddText{"Text", "Place a text on the symbol", "text"};
inline constexpr Command kAddPin{"Add Pin/Port", "Place a pin", "pin"};
inline constexpr Command kAttributeWindow{"Attribute Window", "Show an attribute on the symbol", "attribute_window"};
inline constexpr Command kEditAttributes{"Edit Attributes", "Edit the symbol's attributes", "attributes"};
// The netlist order is the spiceOrder of a pin, which counts from 1.
inline constexpr Command kPinTable{"Pin Table", "List the pins and their netlist order", "pin_table"};
inline constexpr Command kOpenSchematic{"Open Schematic", "Open the schematic that this symbol stands for",
                                        "schematic"};

// Viewing.
inline constexpr Command kAnchorPoints{"Anchor Points", "Mark the points of the elements", "anchors"};
// One step of this and one of kZoomOut cancel out, twice and then half, so the two descriptions
// have to change together.
inline constexpr Command kZoomIn{"Zoom In", "Magnify the symbol twice", "zoom_area"};
inline constexpr Command kZoomOut{"Zoom Out", "Show the symbol half as large", "zoom_back"};

}  // namespace orvane::sym_cmd
