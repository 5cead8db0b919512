/*
 * Handles the lines, shapes and texts that a user puts over the plots. The drawing commands only
 * switch the annotation tool to a mode, and the tool's look supplies the colour for new texts and
 * cursor labels. Annotations that exist already are found by position and edited in a dialog,
 * working on a copy of their properties that is written back only when the user accepts it. Each
 * annotation belongs to an axis by name, so the dialogs are given the names of the pane's axes.
 */
#include "foundation/messages.h"
#include "plot/annotations.h"
#include "plot/cursors.h"
#include "plot/stack_layout.h"
#include "viewer/dialogs/annotation_line_dialog.h"
#include "viewer/dialogs/plot_text_dialog.h"
#include "viewer/raw_view.h"
#include "viewer/wave_commands.h"

namespace orvane {

std::vector<std::string> CRawView::AxisNames(const CPlotPane& pane) const {
  std::vector<std::string> names;
  // Only the first axisCount entries of the pane's axes are in use.
  for (int axis = 0; axis < pane.axisCount; ++axis) names.push_back(pane.axes[axis].name);
  return names;
}

void CRawView::AddAnnotationCommands() {
  const auto hasAxis = [this] { return stack_.ActivePane().axisCount > 0; };
  // Makes one command per mode, checked while the tool is in that mode. The mode is captured by
  // value because the lambdas outlive this call.
  const auto tool = [this](const Command& command, AnnotationMode mode) {
    Handle(
        command, [this, mode] { annotations_.Start(mode); }, [this] { return stack_.ActivePane().axisCount > 0; })
        .CheckedIf([this, mode] { return annotations_.Mode() == mode; });
  };
  tool(wave_cmd::kDrawLine, AnnotationMode::kLine);
  tool(wave_cmd::kDrawArrow, AnnotationMode::kArrow);
  tool(wave_cmd::kDrawBox, AnnotationMode::kRectangle);
  tool(wave_cmd::kDrawCircle, AnnotationMode::kCircle);
  tool(wave_cmd::kMoveAnnotations, AnnotationMode::kMove);
  tool(wave_cmd::kDragAnnotations, AnnotationMode::kDrag);
  Handle(
      wave_cmd::kPlaceText, [this] { PlaceText(); }, hasAxis);
  Handle(
      wave_cmd::kLabelCursor,
      [this] {
        // Cursor 1 is preferred, but only while it is the active one. With both attached and
        // cursor 1 inactive, the loop passes over it and labels cursor 0. One label is made per
        // command.
        for (int c : {1, 0}) {
          const std::optional<int> pane = FindAttachedCursor(stack_, c);
          if (!pane || (c == 1 && !stack_.Panes()[*pane].cursors[1].active)) continue;
          // Comes after the tests, so a pass that finds no cursor to label adds no undo step.
          PushUndo();
          AddCursorPositionLabel(stack_.Panes()[*pane], c, annotations_.look.colour);
          return Invalidate();
        }
      },
      [this] { return FindAttachedCursor(stack_, 0) || FindAttachedCursor(stack_, 1); });
  Handle(wave_cmd::kLineStyle, [this] {
    std::vector<std::string> units = AxisNames(stack_.ActivePane());
    // The defaults are not tied to a pane, so the default axis name is offered ahead of the active
    // pane's own axes.
    units.insert(units.begin(), std::string(kDefaultAxisName));
    EditAnnotationLook(annotations_.look, units, AnnotationSubject::kDefaults);
  });
}

void CRawView::PlaceText() {
  // Taken before the dialog opens, so the text goes to the pane that was active when the command
  // was given.
  const int index = stack_.ActiveIndex();
  PlotTextChoice choice{.units = stack_.ActivePane().DefaultAxisName(), .colour = annotations_.look.colour};
  const PlotTextOutcome outcome = EditPlotText(choice, AxisNames(stack_.ActivePane()), false);
  if (outcome != PlotTextOutcome::kChanged || choice.text.empty() || !document_.IsOpen()) {
    return;
  }
  // Nothing is added to the pane here: the tool receives the finished text and takes over from
  // this point.
  annotations_.StartText({.colour = choice.colour, .text = choice.text, .axis = choice.units}, index);
}

// The result tells whether an annotation was hit, not whether it was changed: a cancelled dialog
// still gives true.
bool CRawView::EditAnnotationAt(PixelPoint point) {
  const int index = PaneAt(stack_, point);
  if (index < 0) return false;
  CPlotPane& pane = stack_.Panes()[index];
  const std::optional<AnnotationRef> hit = FindAnnotationAt(pane, point, renderer_.Layout().labelHalfHeight);
  if (!hit) return false;
  if (hit->isText) {
    PlotText& text = pane.texts[hit->index];
    PlotTextChoice choice{.text = text.text, .units = text.axis, .colour = text.colour};
    const PlotTextOutcome outcome = EditPlotText(choice, AxisNames(pane), true);
    // Emptying the text counts as deleting it, so no invisible annotation is left behind. The
    // reference into pane.texts must not be used after the removal.
    if (outcome == PlotTextOutcome::kDeleteRequested || (outcome == PlotTextOutcome::kChanged && choice.text.empty())) {
      RemoveAnnotation(pane, *hit);
    } else if (outcome == PlotTextOutcome::kChanged) {
      text.text = choice.text;
      text.colour = choice.colour;
      // The axis comes last, once the other properties have been written through the reference.
      MoveAnnotationToAxis(pane, *hit, choice.units);
    }
  } else {
    PlotShape& shape = pane.shapes[hit->index];
    // The dialog edits this copy, so cancelling leaves the shape as it was.
    AnnotationLook look{.units = shape.axis, .colour = shape.colour, .penStyle = shape.penStyle};
    const AnnotationOutcome outcome = EditAnnotationLook(look, AxisNames(pane), AnnotationSubject::kOneAnnotation);
    if (outcome == AnnotationOutcome::kDeleteRequested) {
      RemoveAnnotation(pane, *hit);
    } else if (outcome == AnnotationOutcome::kChanged) {
      shape.colour = look.colour;
      shape.penStyle = look.penStyle;
      MoveAnnotationToAxis(pane, *hit, look.units);
    }
  }
  // Annotations need no trace values, so the window is only drawn again, without the loading that
  // Redraw does.
  Invalidate();
  return true;
}

}  // namespace orvane
