// The fixture of the schematic window's tests. Places are given in sheet units.
#pragma once

#include "platform/workspace.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/schematic_commands.h"
#include "schematic/editor/schematic_template.h"
#include "schematic/kit/sheets.h"
#include "viewer/raw_view.h"
#include "viewer/waveform_template.h"
#include "window_kit/window_test.h"

namespace orvane {

// Drives the window as a user would, by mouse and commands. Window(), Doc() and Sheet() look up
// the active view on every call, so they follow a change of window and need an open sheet.
class SchematicTest : public WindowTest {
 protected:
  SchematicTest() { Start({SchematicTemplate(), WaveformTemplate()}); }
  // Clears the static net highlight and the frame, then finishes the simulation threads, so that
  // none of them carries over into the next test.
  ~SchematicTest() override {
    CAscView::HighlightNet({});
    StartFrame(nullptr);
    SimulationThread::FinishAll();
  }

  // A failed ASSERT returns from this helper alone; the calling test goes on.
  void OpenSheet(const std::string& text, const std::string& name = "sheet.asc") {
    ASSERT_TRUE(Open(folder.Write(name, text)));
    ProcessEvents();
  }

  CAscView& Window() const { return ActiveView<CAscView>(); }
  CAscDoc& Doc() const { return Window().Doc(); }
  const SchematicSheet& Sheet() const { return Doc().Sheet(); }
  PixelPoint PixelOf(SheetPoint point) const { return Window().Mapping().ToPixel(point); }

  void ClickAt(SheetPoint point, Modifiers modifiers = {}) { Click(Window(), PixelOf(point), modifiers); }
  void RightClickAt(SheetPoint point, Modifiers modifiers = {}) { RightClick(Window(), PixelOf(point), modifiers); }
  void DragBetween(SheetPoint from, SheetPoint to) { Drag(Window(), PixelOf(from), PixelOf(to)); }
  std::string HintAt(SheetPoint point, Modifiers modifiers = {}) {
    MouseMove(Window(), PixelOf(point), modifiers);
    return GetStatusText();
  }

  static void AwaitEndOfRun() {
    ASSERT_TRUE(WaitFor([] { return !SimulationThread::AnyExists(); }));
    // Handles the events still queued when the last simulation thread has gone.
    ProcessEvents();
  }
  void RunToEnd() {
    Execute(cmd::kRun);
    AwaitEndOfRun();
  }
  // An .op run ends by showing its values in a window.
  void RunOperatingPoint() {
    // Announced before the run, because the run itself brings the window up; sheet.asc gives
    // "sheet.raw".
    ExpectDialog(FileStemOf(Doc().Path()) + ".raw", [](DialogDriver&) {});
    RunToEnd();
  }
};

}  // namespace orvane
