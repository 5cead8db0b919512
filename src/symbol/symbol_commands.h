// The commands of a symbol window, beside the standard ones.
#pragma once

#include "platform/command.h"

namespace orvane::sym_cmd {

// Editing.
inline constexpr Command kDelete{"&Delete", "Delete what is clicked or boxed", "delete"};
inline constexpr Command kDuplicate{"D&uplicate", "Duplicate what is clicked or boxed", "duplicate"};
inline constexpr Command kMove{"&Move", "Move what is clicked or boxed", "move"};
inline constexpr Command kDrag{"Dr&ag", "Move the points that are boxed, stretching their shapes", "drag"};
inline constexpr Command kRotate{"   &Rotate", "Rotate what is in hand", "rotate"};
inline constexpr Command kMirror{"   M&irror", "Mirror what is in hand", "mirror"};

// Drawing.
inline constexpr Command kDrawLine{"Line", "Draw lines", "line"};
inline constexpr Command kDrawRectangle{"Rect", "Draw a rectangle", "rectangle"};
inline constexpr Command kDrawCircle{"Circle", "Draw a circle", "circle"};
inline constexpr Command kDrawArc{"Arc", "Draw an arc: two corners of its ellipse, then its start and end", "arc"};
inline constexpr Command kLineStyle{"Line Style", "Choose the style of new lines and shapes", "line_style"};
inline constexpr Command kAddText{"Text", "Place a text on the symbol", "text"};
inline constexpr Command kAddPin{"Add Pin/Port", "Place a pin", "pin"};
inline constexpr Command kAttributeWindow{"Attribute Window", "Show an attribute on the symbol", "attribute_window"};
inline constexpr Command kEditAttributes{"Edit Attributes", "Edit the symbol's attributes", "attributes"};
inline constexpr Command kPinTable{"Pin Table", "List the pins and their netlist order", "pin_table"};
inline constexpr Command kOpenSchematic{"Open Schematic", "Open the schematic that this symbol stands for",
                                        "schematic"};

// Viewing.
inline constexpr Command kAnchorPoints{"Anchor Points", "Mark the points of the elements", "anchors"};
inline constexpr Command kZoomIn{"Zoom In", "Magnify the symbol twice", "zoom_area"};
inline constexpr Command kZoomOut{"Zoom Out", "Show the symbol half as large", "zoom_back"};

}  // namespace orvane::sym_cmd
