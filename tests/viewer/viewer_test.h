// The fixture of the waveform window's tests.
#pragma once

#include <QImage>

#include "foundation/files.h"
#include "platform/workspace.h"
#include "support/sample_raw.h"
#include "viewer/raw_view.h"
#include "viewer/viewer_options.h"
#include "viewer/wave_commands.h"
#include "viewer/waveform_template.h"
#include "window_kit/note_document.h"
#include "window_kit/window_test.h"

namespace orvane {

class ViewerTest : public WindowTest {
 protected:
  ViewerTest() {
    LiveViewerOptions() = {};
    Start({WaveformTemplate(), NoteTemplate(DocumentKind::kNetlist)});
  }

  // Opens "sample.raw" as the user does, and adds the traces to the active pane.
  void Show(const SampleRaw& sample, const std::vector<std::string>& traces = {}) {
    ASSERT_TRUE(Open(folder.Write("sample.raw", sample.Bytes())));
    for (const std::string& text : traces) Window().Probe(text, false);
    Window().FinishDrawing();
  }

  CRawView& Window() const { return ActiveView<CRawView>(); }
  CPlotPane& Pane() const { return Window().Stack().ActivePane(); }
  void CloseWindow() const { TheWorkspace().Close(Window().Doc()); }

  std::vector<std::string> Traces() const {
    std::vector<std::string> texts;
    for (const PlotTrace& trace : Pane().traces) texts.push_back(trace.text);
    return texts;
  }

  void AddTraces(const std::string& text) {
    ExpectDialog("Add Traces to Plot", [&](DialogDriver& dialog) {
      dialog.SetText("Expression(s) to add:", text);
      dialog.Ok();
    });
    PressKey("Ctrl+A");
  }

  // Saves the plot settings, and gives the bytes of the file.
  std::string SavedSettings() {
    Execute(cmd::kSave);
    return ReadFileBytes(folder.PathOf("sample.plt")).value_or("");
  }
};

}  // namespace orvane
