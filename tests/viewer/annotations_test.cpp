/*
 * Drives the annotation commands of a plot window with simulated mouse and key input and checks
 * the shapes and texts that the pane holds afterwards. A test shows data, executes a command that
 * starts a tool, and clicks at places computed from plot coordinates. Results are compared in plot
 * units or turned back into pixels, the units of the mouse. The last test puts annotations into
 * the pane itself and calls the hit search directly.
 */
#include "platform/omega_edit.h"
#include "plot/annotations.h"
#include "plot/cursors.h"
#include "viewer/viewer_test.h"

namespace orvane {
namespace {

class Annotating : public ViewerTest {
 protected:
  // Uses the layout of the moment, so a place computed here holds until the axes or the window
  // change.
  PixelPoint At(double x, double y) const { return Pane().layout.ToScreen({x, y}, 0); }
};

TEST_F(Annotating, LabelsTheCursorWithAnArrowOntoItsPoint) {
  Show(SampleRaw::Transient(Ramp(0, 5e-3, 501)).Add("V(x)", [](double t) { return 2500 * t; }), {"V(x)"});
  AttachCursor(Window().Stack(), 0, 0, 0);
  // The position is written straight into the pane, so CursorsChanged has to follow before the
  // label is made. The trace is 2500 * t, which gives 2.5 V at 1 ms.
  Pane().cursors[0].abscissa = 1e-3;
  Window().Pointing().CursorsChanged();
  Execute(wave_cmd::kLabelCursor);
  ASSERT_EQ(Pane().texts.size(), 1u);
  EXPECT_EQ(Pane().texts[0].text, "1ms,2.5V");
  ASSERT_EQ(Pane().shapes.size(), 1u);
  const PlotShape& arrow = Pane().shapes[0];
  EXPECT_EQ(arrow.kind, ShapeKind::kArrow);
  EXPECT_NEAR(arrow.second.x, 1e-3, 1e-12);
  EXPECT_NEAR(arrow.second.y, 2.5, 1e-3);
  Drag(Window(), At(0.5e-3, 3.5), At(2e-3, 1));
  Window().FinishDrawing();
  // Dragging the new label must not take the arrow along: its second end stays on the cursor's
  // pixel.
  EXPECT_EQ(Pane().layout.ToScreen(Pane().shapes[0].second, 0), Pane().cursors[0].screen);
  SaveShot(Window(), "cursor_label");
}

TEST_F(Annotating, ToolsDrawMoveAndDrag) {
  Show(RcStepResponse(), {"V(out)"});
  // A line goes on as a polyline until the right button ends it.
  Execute(wave_cmd::kDrawLine);
  Click(Window(), At(1e-3, 0.2));
  MouseMove(Window(), At(2e-3, 0.4));
  Click(Window(), At(2e-3, 0.4));
  Click(Window(), At(3e-3, 0.2));
  RightClick(Window(), At(3e-3, 0.2));
  // Three left clicks give two segments, and the right button adds no third.
  EXPECT_EQ(Pane().shapes.size(), 2u);
  PressKey("ESC");
  EXPECT_FALSE(Window().Annotations().IsActive());

  Execute(wave_cmd::kDrawArrow);
  Click(Window(), At(1e-3, 0.8));
  Click(Window(), At(2e-3, 0.6));
  ASSERT_EQ(Pane().shapes.size(), 3u);
  // A copy, since the commands below change the shape in the pane.
  const PlotShape arrow = Pane().shapes[2];
  const PixelPoint tail = Pane().layout.ToScreen(arrow.first, 0);
  const PixelPoint tip = Pane().layout.ToScreen(arrow.second, 0);

  // A band round the tail alone: nothing in Move, the tail in Drag.
  for (const auto& [command, moved] :
       {std::pair{&wave_cmd::kMoveAnnotations, false}, {&wave_cmd::kDragAnnotations, true}}) {
    // Move has to run first and leave the tail alone: the band is drawn round the old place in
    // both passes, and after a move the second would miss.
    Execute(*command);
    Drag(Window(), {tail.x - 6, tail.y - 6}, {tail.x + 6, tail.y + 6});
    Click(Window(), {tail.x + 40, tail.y + 30});
    PressKey("ESC");
    const PlotShape& now = Pane().shapes.back();
    EXPECT_EQ(Pane().layout.ToScreen(now.first, 0) != tail, moved);
    EXPECT_EQ(Pane().layout.ToScreen(now.second, 0), tip);
  }
  SaveShot(Window(), "annotations");
}

TEST_F(Annotating, PlacesEditsAndDeletesTexts) {
  Show(RcStepResponse(), {"V(out)"});
  // The field has no label: it is the one that has the focus.
  ExpectDialog("Annotate the plot with text", [](DialogDriver& dialog) {
    EXPECT_THAT(dialog.AllLabels(), testing::Not(testing::HasSubstr("Text")));
    EXPECT_EQ(dialog.Window().focusWidget(), &dialog.Find<OmegaEdit>());
    TypeText("corner");
    SaveShot(dialog.Window(), "text_dialog");
    dialog.Ok();
  });
  Execute(wave_cmd::kPlaceText);
  Click(Window(), At(2e-3, 0.5));
  ASSERT_EQ(Pane().texts.size(), 1u);
  // The click lands on a pixel, so the time is met within 0.02 ms and not exactly.
  EXPECT_NEAR(Pane().texts[0].anchor.x, 2e-3, 0.02e-3);

  ExpectDialog("Annotate the plot with text", [](DialogDriver& dialog) {
    OmegaEdit& text = dialog.Find<OmegaEdit>();
    EXPECT_EQ(text.Value(), "corner");
    // Typing replaces the selection; without it "corner" would remain in the text.
    text.selectAll();
    TypeText("edge");
    dialog.Ok();
  });
  RightClick(Window(), At(2e-3, 0.5));
  EXPECT_EQ(Pane().texts[0].text, "edge");

  // The command that deletes traces takes a text too when the click falls on it.
  Execute(wave_cmd::kDeleteTraces);
  Click(Window(), At(2e-3, 0.5));
  EXPECT_TRUE(Pane().texts.empty());
}

TEST_F(Annotating, BoxesAreHitOnTheirEdgesAndTextsInsideTheirBox) {
  Show(RcStepResponse(), {"V(out)"});
  const int half = Window().Renderer().Layout().labelHalfHeight;
  Pane().shapes.push_back(
      ShapeFromPixels(Pane(), ShapeKind::kRectangle, {200, 200}, {400, 300}, 0, 1, kDefaultAxisName));
  Pane().texts.push_back(TextFromPixels(Pane(), {600, 250}, "note", 1, kDefaultAxisName));
  const auto hit = [&](PixelPoint point) { return FindAnnotationAt(Pane(), point, half); };
  // Computed from the stored plot coordinates and not taken as 200, 200, so that the places below
  // are relative to where the box really is.
  const PixelPoint corner = AnnotationToScreen(Pane(), Pane().shapes[0].first, Pane().shapes[0].axis);
  // The flag is false for a shape and true for a text, followed by the index. This place is on the
  // left edge, 20 pixels down; the corner itself is no hit, as checked below.
  EXPECT_EQ(hit({corner.x, corner.y + 20}), (AnnotationRef{false, 0}));
  EXPECT_FALSE(hit({corner.x + 50, corner.y + 50}));  // Inside, away from the edges.
  EXPECT_FALSE(hit(corner));
  const PixelPoint centre = AnnotationToScreen(Pane(), Pane().texts[0].anchor, Pane().texts[0].axis);
  const PixelSize size = TextHalfSize("note");
  EXPECT_EQ(hit(centre), (AnnotationRef{true, 0}));
  // The limit is exclusive: a place exactly half the width from the centre is already outside.
  EXPECT_FALSE(hit({centre.x + size.width, centre.y}));
}

}  // namespace
}  // namespace orvane
