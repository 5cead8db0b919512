// What a new user does first: draws an RC filter on an empty sheet with the keys and the mouse, runs it and plots its
// output.
#include <cmath>

#include "app/kit/app_test.h"
#include "foundation/text.h"
#include "schematic/editor/asc_view.h"
#include "viewer/raw_doc.h"
#include "viewer/raw_view.h"
#include "waveform/expr/real_wave_expr.h"

namespace orvane {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

class FirstSteps : public AppTest {
 protected:
  FirstSteps() { StartApp(); }

  CAscView& Sheet() const { return ActiveView<CAscView>(); }
  // The mapping is read anew for each point, so a click still lands on its sheet point after the
  // view has zoomed or scrolled.
  PixelPoint PixelOf(SheetPoint point) const { return Sheet().Mapping().ToPixel(point); }
  void ClickAt(SheetPoint point) { Click(Sheet(), PixelOf(point)); }
  void RightClickAt(SheetPoint point) { RightClick(Sheet(), PixelOf(point)); }
  // ESC ends the tool that the key started; otherwise the next key or click could still go to that
  // tool.
  void Place(const std::string& key, SheetPoint point) {
    PressKey(key);
    ClickAt(point);
    PressKey("ESC");
  }
};

TEST_F(FirstSteps, DrawARcFilterRunItAndPlotItsOutput) {
  ChooseMenu({"File", "New Schematic"});
  // A handler has to be in place before the key or menu that opens its dialog. This one waits for
  // the F2 of the next step.
  ExpectDialog("Select Component Symbol", [](DialogDriver& dialog) {
    dialog.SetText("Name:", "voltage");
    dialog.Ok();
  });
  Place("F2", {0, 48});  // Its pins are at (0, 16) and (0, 96).
  Place("R", {128, 48});
  Place("C", {128, 128});
  PressKey("G");
  ClickAt({0, 96});
  ClickAt({128, 160});
  PressKey("ESC");
  for (const auto& [from, to] : {std::pair<SheetPoint, SheetPoint>{{0, 16}, {128, 16}}, {{128, 96}, {224, 96}}}) {
    PressKey("F3");
    ClickAt(from);
    ClickAt(to);
    PressKey("ESC");
  }
  ExpectDialog("Net Name", [](DialogDriver& dialog) {
    dialog.SetText("Net name", "out");
    dialog.Ok();
  });
  Place("F4", {224, 96});

  ExpectDialog("Voltage Source - V1", [this](DialogDriver& simple) {
    // Set from inside the outer handler, because the second dialog opens only when Advanced is
    // pressed there.
    ExpectDialog("Independent Voltage Source - V1", [](DialogDriver& dialog) {
      dialog.Press("PULSE(V1 V2 Tdelay Trise Tfall Ton Period Ncycles)");
      dialog.SetText("Von[V]:", "1");
      dialog.SetText("Trise[s]:", "1n");
      dialog.SetText("Ton[s]:", "1");
      dialog.Ok();
    });
    simple.Press("Advanced");
  });
  RightClickAt({0, 56});
  ExpectDialog("Edit Simulation Command", [](DialogDriver& dialog) {
    dialog.SetText("Stop Time:", "1m");
    dialog.Ok();
  });
  ChooseMenu({"Simulate", "Edit Simulation Cmd"});
  ClickAt({0, 240});
  // R1 and C1 keep the values they were placed with, 1k and 1µ, and the check of the output at the
  // end relies on them.
  EXPECT_THAT(Sheet().Doc().MakeNetlist().value_or(""),
              HasSubstr("V1 N001 0 PULSE(0 1 0 1n 0 1)\nR1 N001 out 1k\nC1 out 0 1µ\n.tran 1m\n"));

  ChooseMenu({"Simulate", "Run"});
  AwaitEndOfRun();
  ProcessEvents();
  // Halfway along the wire from (128, 96) to (224, 96), so the click lands on the net out and away
  // from both ends.
  ClickAt({176, 96});
  CRawDoc& waveform = *Sheet().Runs().LinkedWaveform();
  const auto& traces = static_cast<CRawView*>(waveform.GetView())->Stack().ActivePane().traces;
  ASSERT_EQ(traces.size(), 1U);
  EXPECT_EQ(traces[0].text, "V(out)");

  // After one time constant the capacitor has 1 - 1/e of the step.
  CRawData& data = waveform.Data();
  RealWaveExpr output;
  output.Compile(traces[0].text, data);
  data.LoadRawTraces();
  double end = 0;
  // The last point lies at the stop time of 1 ms, and the time constant is 1k times 1µ, also 1 ms.
  // The step goes from 0 to 1, so about 0.632 is expected.
  output.EvaluatePoints(data.PointCount() - 1, {&end, 1});
  EXPECT_NEAR(end, 1 - std::exp(-1), 1e-3);
  EXPECT_THAT(messages, IsEmpty());
}

}  // namespace
}  // namespace orvane
