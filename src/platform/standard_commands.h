// The commands that mean the same in several kinds of window. All others are declared beside their window.
#pragma once

#include "platform/command.h"

namespace orvane::cmd {

// Handled by the main window, through the active Document and View. A view may handle them itself instead.
inline constexpr Command kNewSchematic{"&New Schematic", "Create a new schematic", "new_schematic", "Ctrl+N"};
// Being inline, each command is one object with one address in the whole program.
// ShortcutTable::KeyFor finds commands by address; with plain constexpr each source file would
// have its own copy, and the search could miss. Trailing strings may be left out, as the key is
// here.
inline constexpr Command kNewSymbol{"New Symbol", "Create a new symbol", "new_symbol"};
// The '&' marks the letter that follows it as the mnemonic. WithoutMnemonic takes it out for
// places that show plain text, giving "Open...".
inline constexpr Command kOpen{"&Open...", "Open an existing document", "open", "Ctrl+O"};
inline constexpr Command kSave{"&Save", "Save the active document", "save", "Ctrl+S"};
// Marks A because "&Save" already uses S; two equal letters in one menu would make the choice
// ambiguous.
inline constexpr Command kSaveAs{"Save &As...", "Save the active document with a new name", "save_as"};
inline constexpr Command kClose{"&Close", "Close the active document", "close", "Ctrl+F4"};
inline constexpr Command kCloseEverything{"Close Everything", "Close all documents", "close_all"};
inline constexpr Command kPrint{"&Print...", "Print the active document", "print", "Ctrl+P"};
inline constexpr Command kPrintPreview{"Print Pre&view", "Display full pages", "print_preview"};
// The four printing labels mark P, v, r and M, so they can share a menu without a clash. Keep them
// distinct when rewording one.
inline constexpr Command kPrintSetup{"P&rint Setup...", "Change the paper and its orientation", "print_setup"};
// With two strings given, the remaining members of Command take their defaults.
inline constexpr Command kPrintMonochrome{"Print &Monochrome", "Print and export pictures in black and white"};
inline constexpr Command kExit{"E&xit", "Quit the application; prompts to save documents"};
inline constexpr Command kFind{"&Find", "Find the specified text", "find", "Ctrl+F"};
inline constexpr Command kControlPanel{"&Control Panel", "Change the program's settings", "control_panel"};
inline constexpr Command kColorPreferences{"Color Preferences", "Change the colors of the windows", "palette"};
// Uses the same third string as kTileHorizontally but is a separate object, so a shortcut row for
// one does not serve the other.
inline constexpr Command kTileWindows{"Tile Windows", "Arrange windows as non-overlapping tiles", "tile_horizontally"};
inline constexpr Command kTileHorizontally{"&Tile Windows Horizontally", "Arrange windows one above the other",
                                           "tile_horizontally"};
inline constexpr Command kTileVertically{"Tile Windows Vertically", "Arrange windows side by side", "tile_vertically"};
inline constexpr Command kCascade{"Cascade Windows",
                                  "Arrange windows so they overlap(+shift to also open iconized windows)", "cascade"};
// The empty third string holds its place, so that "Ctrl+Tab" lands in the fourth.
inline constexpr Command kNextWindow{"Next Window", "Go to the next window", "", "Ctrl+Tab"};
// TabStrip stays hidden with fewer than two documents even when its setting is on, so with a
// single document no tabs appear.
inline constexpr Command kWindowTabs{"Window Tabs", "Show or hide a tab for each window"};
inline constexpr Command kShowToolbar{"&Toolbar", "Show or hide the toolbar"};
inline constexpr Command kShowStatusBar{"&Status Bar", "Show or hide the status bar"};
inline constexpr Command kNewCapacitors{"&Capacitor", "Create a Capacitor database", "capacitor"};
inline constexpr Command kNewInductors{"&Inductor", "Create a Inductor database", "inductor"};
inline constexpr Command kNewResistors{"&Resistor", "Create a Resistor database", "resistor"};
inline constexpr Command kHelpTopics{"&Help Topics", "Open the manual", "help", "F1"};
inline constexpr Command kSyncRelease{"Sync Release", "Bring the installation up to date from the update server",
                                      "internet"};
inline constexpr Command kAbout{"&About Orvane IV", "Display the program's version", "orvane"};

// Handled by CanvasView.
inline constexpr Command kCopyBitmap{"Copy bitmap to Clipboard", "Copy the window's picture", "copy_bitmap"};
inline constexpr Command kWriteMetafile{"Write to a .wmf file", "Save the window's picture as a metafile", "metafile"};

// Handled by the views.
inline constexpr Command kUndo{"&Undo", "Undo the last action", "undo", "Alt+Back Space"};
// Has no key of its own here, unlike kUndo.
inline constexpr Command kRedo{"&Redo", "Redo the previously undone action", "redo"};
// A bar separates two keys for the same command: Ctrl+X and Shift+Del. The label marks t, since
// "&Copy" uses C.
inline constexpr Command kCut{"Cu&t", "Cut the selection", "cut", "Ctrl+X|Shift+Del"};
inline constexpr Command kCopy{"&Copy", "Copy the selection", "copy", "Ctrl+C|Ctrl+Insert"};
inline constexpr Command kPaste{"&Paste", "Insert what was cut or copied", "paste", "Ctrl+V|Shift+Insert"};
inline constexpr Command kZoomArea{"Zoom &Area", "Zoom in on a rectangle", "zoom_area"};
inline constexpr Command kZoomBack{"Zoom &Back", "Zoom out", "zoom_back"};
inline constexpr Command kZoomToFit{"Zoom to &Fit", "Zoom so that everything shows", "zoom_fit"};
inline constexpr Command kPan{"&Pan", "Move the view without zooming", "pan"};
inline constexpr Command kRun{"&Run", "Run the simulation", "run"};
// Shares its label with kMarchingPause, which stops the display of new points but not the run.
// Tell the two apart by the object, not by the text.
inline constexpr Command kPause{"&Pause", "Pause or resume the simulation", "pause"};
inline constexpr Command kHalt{"&Halt", "Halt the simulation", "halt"};
// ESC must agree with the words "(Press ESC to quit)" that SetRunStatusText adds while a run
// offers this. Unlike kHalt, it lets the present step finish.
inline constexpr Command kQuitSteps{"&Quit Stepping", "End a stepped simulation after the present step", "", "ESC"};
inline constexpr Command kViewErrorLog{"SPICE Error &Log", "Show the log of the last simulation", "error_log"};
inline constexpr Command kMarchingStart{"(Re-)&Start", "Show the waveforms while they are computed", "marching_start"};
inline constexpr Command kMarchingPause{"&Pause", "Stop showing new points during the run", "marching_pause"};
// Drops the points but lets the run go on, so it is no substitute for halting or starting again.
inline constexpr Command kClearWaveforms{"Clear Waveforms", "Drop the waveforms so far and go on simulating",
                                         "clear_waveforms"};
inline constexpr Command kVisibleTraces{"&Visible Traces", "Select the traces to plot", "visible_traces"};

}  // namespace orvane::cmd
