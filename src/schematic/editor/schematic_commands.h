// The commands of a schematic window, beside the standard ones. One that no view has bound shows as disabled.
#pragma once

#include "platform/command.h"

namespace orvane::sch_cmd {

// Placing.
inline constexpr Command kPlaceComponent{"&Component", "Choose a symbol and place it", "component"};
// The key table and the block forwarding take the addresses of these constants. As inline
// variables, each has one address in the whole program, whichever file uses it.
inline constexpr Command kPlaceResistor{"Resistor", "Place a resistor", "resistor"};
inline constexpr Command kPlaceCapacitor{"Capacitor", "Place a capacitor", "capacitor"};
inline constexpr Command kPlaceInductor{"Inductor", "Place an inductor", "inductor"};
inline constexpr Command kPlaceDiode{"Diode", "Place a diode", "diode"};
inline constexpr Command kDrawWire{"Draw &Wire", "Draw wires", "wire"};
inline constexpr Command kLabelNet{"Label &Net", "Give a net a name", "net_label"};
inline constexpr Command kPlaceGround{"Place &GND", "Place a ground symbol", "ground"};
inline constexpr Command kPlaceBusTap{"Place BUS tap", "Place a tap on a bus", "bus_tap"};
inline constexpr Command kPlaceText{"&Text", "Place a comment", "text"};
inline constexpr Command kPlaceDirective{"&SPICE Directive", "Place a line for the netlist", "directive"};
// Lines, rectangles, circles and arcs have rows in the schematic's key table, but without a key;
// the menus offer them in the Draw submenu.
inline constexpr Command kDrawLine{"Line", "Draw lines", "line"};
inline constexpr Command kDrawRectangle{"Rectangle", "Draw a rectangle", "rectangle"};
inline constexpr Command kDrawCircle{"Circle", "Draw a circle", "circle"};
inline constexpr Command kDrawArc{"Arc", "Draw an arc", "arc"};
inline constexpr Command kLineStyle{"Line Style", "Choose the style of new lines and shapes", "line_style"};

// Editing.
inline constexpr Command kDelete{"&Delete", "Delete what is clicked or boxed", "delete"};
// kDelete and kDuplicate are fixed rows of WithEditToolShortcuts, so the symbol windows share
// these two constants, while the commands for moving, dragging and placing text are passed in for
// each window.
inline constexpr Command kDuplicate{"D&uplicate", "Duplicate what is clicked or boxed", "duplicate"};
inline constexpr Command kMove{"&Move", "Move what is clicked or boxed, away from its wires", "move"};
inline constexpr Command kDrag{"Dr&ag", "Move what is clicked or boxed, stretching its wires", "drag"};
inline constexpr Command kRotate{"&Rotate", "Rotate what is in hand", "rotate"};
inline constexpr Command kMirror{"M&irror", "Mirror what is in hand", "mirror"};

// On the net under a right click.
inline constexpr Command kHighlightNet{"Highlight Net", "Highlight this net in every window"};
// Shares the string "delete" with kDelete but is a command of its own: it needs no tool in hand,
// and only the context menu of a net lists it.
inline constexpr Command kDeleteNet{"Delete Net", "Delete the wires and labels of this net", "delete"};
inline constexpr Command kMarkReference{"Mark Reference", "Plot voltages against this net", "probe_reference"};
inline constexpr Command kPlaceDataFlag{"Place .op Data Label", "Show the operating point of this net on the sheet"};

// The hierarchy.
inline constexpr Command kOpenSheetSymbol{"Open this Sheet's &Symbol", "Open or create the symbol of this sheet",
                                          "symbol"};
inline constexpr Command kCreateSymbol{"Create a &New Symbol", "Create a symbol beside this sheet", "new_symbol"};
inline constexpr Command kCreateSheet{"Create a New S&heet", "Create a sheet beside this one", "new_schematic"};

// Simulating.
inline constexpr Command kEditSimulationCommand{"Edit Simulation Cmd", "Choose the analysis and its settings",
                                                "simulation_command"};
// While the top sheet's run goes on, this shows the netlist file that the run reads. At other
// times the sheet is netlisted and its file written again before it is shown.
inline constexpr Command kViewNetlist{"SPICE &Netlist", "Show the netlist of this schematic", "netlist"};
inline constexpr Command kSetProbeReference{"Set Probe Reference", "Choose the net that voltages are plotted against",
                                            "probe_reference"};
inline constexpr Command kShowDataFlags{"Show .op Data Flags", "Show or hide the labels of the operating point"};
// Enabled only during a run whose first analysis line contains the text "steady".
inline constexpr Command kMarkStart{"&Mark Start", "Start the efficiency calculation at the present time"};
// Enabled only once the controller's pending request has become kStartMarked, so an end can't be
// marked before a start.
inline constexpr Command kMarkEnd{"Mark &End", "End the efficiency calculation at the present time"};

// Reports and exports.
inline constexpr Command kShowBillOfMaterials{"Show on Sche&matic", "Show the bill of materials below the sheet"};
inline constexpr Command kCopyBillOfMaterials{"&Paste to clipboard", "Copy the bill of materials as text"};
// Has the same label as kShowBillOfMaterials. The View menu puts each in a submenu of its own,
// whose title tells them apart.
inline constexpr Command kShowEfficiencyReport{"Show on Sche&matic", "Show the last run's efficiency below the sheet"};
inline constexpr Command kCopyEfficiencyReport{"&Paste to clipboard", "Copy the efficiency report as text"};
inline constexpr Command kExportNetlist{"Export Netlist", "Write the netlist of a board layout tool"};

}  // namespace orvane::sch_cmd
