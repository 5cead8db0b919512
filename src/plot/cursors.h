// The two measuring cursors of a pane: what they read at an abscissa, where they stand on the screen, and how the
// mouse and the keys move them. Positions are those of the pane's last drawing.
#pragma once

#include <optional>

#include "plot/pane_stack.h"

namespace orvane {

// Of a transient that is not stepped: the abscissae are read without their marks, and never turn back.
bool IsUnsteppedTransient(const PlotData& data);

// The abscissa held within the step of the cursor's point.
double ClampCursorAbscissa(const CPlotPane& pane, const PlotCursor& cursor, double x);
// Reads the cursor's trace at x and fills its fields. Gives the value on the cursor's axis, or 0 and detaches the
// cursor when there is nothing to read.
double CursorValueAt(CPlotPane& pane, int c, double x);
int CursorScreenX(CPlotPane& pane, int c);
int CursorScreenY(const CPlotPane& pane, double value, int c);

// On a plain pane the screen x gives the abscissa; on a parametric or Nyquist pane the point is searched for.
void PlaceCursorAtScreenX(CPlotPane& pane, int c, int x);
void MoveCursorToX(CPlotPane& pane, int c, PixelPoint point, bool snapRefresh = true);
// By data points within the step; negative to the left.
void MoveCursorByPoints(CPlotPane& pane, int c, int delta);
// To the same abscissa in the next (positive) or previous step, or by one eye's width in an eye diagram.
void MoveCursorBySteps(CPlotPane& pane, int c, int delta);
// The same, over the steps that are hidden.
void MoveCursorToAdjacentStep(CPlotPane& pane, int c, int delta);
bool HasShownStepToward(CPlotPane& pane, std::size_t step, std::size_t count, int delta);

void UpdateCursorPositions(CPlotPane& pane);
void RefreshCursorScreenPosition(CPlotPane& pane, int c);

// Attaches the cursor to a trace at the centre of the plot, and takes it out of the other panes.
void AttachCursor(PaneStack& stack, int pane, int c, int trace);
// Puts an attached cursor on another trace, or attaches it there at the centre.
void SetCursorTrace(CPlotPane& pane, int c, int trace);
void SelectActiveCursor(PaneStack& stack, int c);
bool DetachCursorsOnHiddenSteps(CPlotPane& pane);
void MoveCursorToVisibleStep(CPlotPane& pane, int c);
bool MoveCursorsToVisibleSteps(CPlotPane& pane);
// Drops cursors on traces that are gone, and keeps each cursor, and the active mark, in one pane only.
void ValidateCursors(PaneStack& stack);

// The first pane in which cursor c is attached.
std::optional<int> FindAttachedCursor(const PaneStack& stack, int c);
// Where the line of cursor c, attached in another pane, crosses this pane; none when this pane shows no such line.
std::optional<int> MirrorLineX(const PaneStack& stack, int pane, int c);
// 1 or 2 for the cursor within 3 pixels of the point, 0 for none.
int CursorAt(const PaneStack& stack, int pane, PixelPoint point, bool cursor2First);

}  // namespace orvane
