/*
 * Turns mouse, wheel, key and scroll bar events into moves of a SheetViewport and calls on the
 * pointer mode in charge. A left press, a move and a release each store the event in lastMouse_,
 * act, and end in RefreshPointer, which lets the mode look again and renews its hint and shape.
 * Changes of the viewport pass through ShowViewport to the scroll bars and a redraw. Viewport and
 * canvas each have a scroll position, and the two must be kept in step. Screen and page share
 * DrawContents and differ in the mapping.
 */
#include "schematic/drawing/sheet_view.h"

#include <QApplication>
#include <cmath>
#include <utility>

#include "foundation/clock.h"
#include "foundation/format.h"
#include "platform/standard_commands.h"
#include "platform/status.h"
#include "platform/workspace.h"
#include "schematic/drawing/navigation_modes.h"
#include "schematic/drawing/sheet_drawing.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr double kZoomBackFactor = 1 / 1.5;
constexpr int kHintMilliseconds = 1000;
constexpr int kPanSlack = 3;  // Pixels that a click may slip.
constexpr double kEdgeScrollSeconds = 0.02;

// Gives the area that is left above the title.
PixelRect DrawPageTitle(Canvas& page, const std::string& path, bool shown) {
  constexpr int kGap = 10;
  PixelRect area = page.Bounds();
  page.SetFont({"Arial", page.PointsToPixels(12), true});
  page.SetTextColor(page.IsMonochrome() ? kBlack : SchematicColorOf(SchematicColor::kCommentText));
  if (shown)
    page.DrawText({area.Centre().x, area.bottom}, Format(" ---  %s  --- ", path),
                  {TextAlignX::kCentre, TextAlignY::kBottom});
  // The title's strip is taken off even when `shown` is false, so the drawing gets the same room
  // either way.
  area.bottom -= MeasureFont(page.GetFont()).Height() + kGap;
  return area;
}

}  // namespace

double WheelZoomFactor(int notches, double secondsSinceLast, double doubleClickSeconds, bool reversed) {
  // With a double-click time of 0.5 s, one notch 0.05 s after the last gives a rate of 10 and a
  // step of 0.015, so the factor is 0.985. The inner clamp prevents a division by zero; the last
  // one bounds a burst of many notches.
  constexpr double kStepPerRate = 0.0015;
  const double rate = std::clamp(doubleClickSeconds / std::clamp(secondsSinceLast, 1e-4, 10.0), 0.1, 100.0);
  const double step = rate * kStepPerRate * notches;
  return std::clamp(reversed ? 1 + step : 1 - step, 0.5, 1.5);
}

SheetBox ZoomBackLimit(const SheetBox& extents) {
  // Extents from 0 to 100 give -100 to 200, three times the width around the same centre.
  return {2 * extents.left - extents.right, 2 * extents.top - extents.bottom, 2 * extents.right - extents.left,
          2 * extents.bottom - extents.top};
}

SheetView::SheetView(Document& document) : CanvasView(document) { AddCommands(); }

void SheetView::AddCommands() {
  CommandMap& commands = Commands();
  commands.On(cmd::kZoomToFit, [this] { ZoomToFit(); });
  commands.On(cmd::kZoomBack, [this] { ZoomBy(kZoomBackFactor, ClientRect().Centre()); }).EnabledIf([this] {
    return VisibleBox() != ZoomBackLimit(ComputeExtents());
  });
  commands.On(cmd::kZoomArea, [this] { Interpose(std::make_shared<ZoomAreaMode>(*this)); });
  commands.On(cmd::kPan, [this] { Interpose(std::make_shared<PanMode>(*this)); }).EnabledIf([this] {
    return ScrollSize() != PixelSize();
  });

  const auto addSwitch = [&](const Command& command, bool Settings::*setting) {
    // Holds the member pointer by value, as the command keeps this lambda after the references of
    // addSwitch are gone.
    const auto toggle = [setting] {
      LiveSettings().*setting = !(LiveSettings().*setting);
      TheWorkspace().RedrawAllDrawingViews();
    };
    commands.On(command, toggle).CheckedIf([setting] { return LiveSettings().*setting; });
  };
  addSwitch(sheet_cmd::kShowGrid, &Settings::showSchematicGrid);
  addSwitch(sheet_cmd::kMarkUnconnectedPins, &Settings::markUnconnectedPins);
  addSwitch(sheet_cmd::kMarkTextAnchors, &Settings::markTextAnchors);
}

void SheetView::OnInitialUpdate(const OpenOptions& /*options*/) {
  // The fit depends on the window's size, so the size comes first.
  viewport_.Resize({width(), height()});
  ZoomToFit();
}

void SheetView::UpdateExtents() {
  viewport_.SetExtents(ComputeExtents());
  ShowViewport();
}

void SheetView::ZoomToFit() {
  viewport_.SetExtents(ComputeExtents());
  ZoomTo(ComputeExtents());
}

void SheetView::ZoomTo(const SheetBox& box) {
  // Dropped directly, not through Interpose, since ShowViewport refreshes the pointer once the new
  // mapping is in place.
  interposed_.reset();
  viewport_.Show(box);
  ShowViewport();
}

void SheetView::ZoomBy(double factor, PixelPoint fixed) {
  viewport_.Zoom(factor, fixed);
  ShowViewport();
}

void SheetView::ScrollBy(PixelPoint pixels) {
  const PixelPoint before = ScrollPosition();
  ScrollTo(before + pixels);
  // The viewport follows by what the canvas really scrolled: if 50 pixels are asked for and 30 are
  // left, it pans by 30.
  viewport_.Pan(ScrollPosition() - before);
}

// The scroll bars take the place of the pan tool.
void SheetView::OnScrolled() {
  const PixelPoint step = ScrollPosition() - viewport_.ScrollPosition();
  // A direction without scroll size is left out. The viewport reports none for a reach up to one
  // unit wider than the window, yet its position there may differ from zero.
  viewport_.Pan({ScrollSize().width > 0 ? step.x : 0, ScrollSize().height > 0 ? step.y : 0});
  if (dynamic_cast<PanMode*>(interposed_.get())) Interpose(nullptr);
}

// The viewport spans the scroll bars too, so that their coming and going does not change the scale.
void SheetView::OnResize() {
  viewport_.Resize({width(), height()});
  ShowViewport();
}

void SheetView::ShowViewport() {
  // The size goes first, as the position has its meaning within it. The pointer is refreshed too,
  // because a resting mouse now lies over another part of the sheet.
  SetScrollSize(viewport_.ScrollSize());
  ScrollTo(viewport_.ScrollPosition());
  Invalidate();
  RefreshPointer();
}

void SheetView::OnDraw(Canvas& canvas) {
  SheetPainter painter(canvas, Mapping());
  painter.FillBackground();
  if (canvas.IsScreen() && LiveSettings().showSchematicGrid) DrawGridDots(painter);
  DrawContents(painter);
}

void SheetView::OnDrawOverlay(Canvas& canvas) {
  SheetPainter painter(canvas, Mapping());
  idleMode_->DrawOverlay(painter);
  // An interposed mode does not hide the overlay of the tool beneath it, but both need the pointer
  // to be over the view.
  if (!lastMouse_) return;
  if (tool_) tool_->DrawOverlay(painter);
  if (interposed_) interposed_->DrawOverlay(painter);
}

// A window that shows everything prints everything, as large as the page allows. Any other prints what it shows.
void SheetView::PrintPage(Canvas& page, int /*index*/) {
  const SheetBox extents = ComputeExtents();
  // One unit of slack absorbs rounding, which could otherwise make a fitted view count as partial.
  const bool showsAll = VisibleBox().Grown(1).Contains(extents);
  const PixelRect area = DrawPageTitle(page, GetDocument().Path(), showsAll);
  page.SetClip(area);
  SheetPainter painter(page, FitSheetBox(showsAll ? extents : VisibleBox(), area, kMostPrinterScale));
  DrawContents(painter);
}

// An interposed mode comes before the tool, and the tool before the idle mode. The tool stays in
// tool_ meanwhile and takes over again afterwards.
std::shared_ptr<PointerMode> SheetView::ActiveMode() const {
  if (interposed_) return interposed_;
  return tool_ ? tool_ : idleMode_;
}

void SheetView::StartTool(std::shared_ptr<PointerMode> tool) {
  interposed_.reset();
  // tool_ is emptied before OnEnd runs, so a call to EndTool from there finds no tool and cannot
  // end the same one twice.
  if (const std::shared_ptr<PointerMode> ended = std::exchange(tool_, nullptr)) ended->OnEnd();
  tool_ = std::move(tool);
  edgeScrollArmed_ = false;
  RefreshPointer();
}

void SheetView::EndTool() { StartTool(nullptr); }

void SheetView::Interpose(std::shared_ptr<PointerMode> mode) {
  interposed_ = std::move(mode);
  RefreshPointer();
}

// Takes off one layer at a time: first the interposed mode, then the tool, through the virtual
// ResetMode.
void SheetView::EndActiveMode() {
  if (interposed_) {
    Interpose(nullptr);
  } else {
    ResetMode();
  }
}

void SheetView::RefreshPointer() {
  if (lastMouse_) {
    const PointerEvent event = EventOf(*lastMouse_);
    // OnMove may end its own mode, so ActiveMode is asked again for the hint and the shape.
    ActiveMode()->OnMove(event);
    ShowHint(event, *ActiveMode());
  }
  SetPointer(ActiveMode()->Shape());
  InvalidateOverlay();
}

void SheetView::ShowHint(const PointerEvent& event, const PointerMode& mode) {
  std::string hint = mode.Hint();
  if (LiveSettings().showSheetCoordinates) hint = Format("(%d,%d)  %s", event.At().x, event.At().y, hint);
  // An empty hint is sent once, to clear the one before; after that the status bar is left alone.
  if (!hint.empty() || showsHint_) ShowStatusHint(hint, hint.empty() ? 0 : kHintMilliseconds);
  showsHint_ = !hint.empty();
}

void SheetView::OnMouseDown(const MouseEvent& event) {
  lastMouse_ = event;
  if (event.button != MouseButton::kLeft) return;
  const std::shared_ptr<PointerMode> mode = ActiveMode();
  // With Shift, a press during a tool or an interposed mode is kept from that mode and can only
  // drag the sheet. The idle mode does get it.
  const bool isForPanning = event.modifiers.shift && mode != idleMode_;
  panDrag_ = PanDrag{.last = event.point, .hiddenFromMode = isForPanning};
  if (!isForPanning) mode->OnPress(EventOf(event));
  RefreshPointer();
}

void SheetView::OnMouseMove(const MouseEvent& event) {
  lastMouse_ = event;
  if (!DragSheet(event) && ActiveMode()->ScrollsAtEdge()) ScrollAtEdge(event);
  RefreshPointer();
}

void SheetView::OnMouseUp(const MouseEvent& event) {
  lastMouse_ = event;
  const std::shared_ptr<PointerMode> mode = ActiveMode();
  if (event.button == MouseButton::kLeft) {
    const std::optional<PanDrag> drag = std::exchange(panDrag_, std::nullopt);
    // The mode gets a release only if it got the press and no drag of the sheet came of it.
    if (drag && !drag->hiddenFromMode) mode->OnRelease(EventOf(event));
  } else if (event.button == MouseButton::kRight && !mode->OnRightClick(EventOf(event))) {
    // The mode did not take the right click. In the idle mode it goes to the derived view;
    // otherwise it ends what has the mouse.
    if (mode == idleMode_) {
      OnRightClick(EventOf(event));
    } else {
      EndActiveMode();
    }
  }
  RefreshPointer();
}

// The hint spoke of what was under the pointer, which is no longer there; it goes as it does over an empty spot.
void SheetView::OnMouseLeave() {
  lastMouse_.reset();
  if (std::exchange(showsHint_, false)) ShowStatusHint("", 0);
  InvalidateOverlay();
}

bool SheetView::DragSheet(const MouseEvent& event) {
  if (!panDrag_ || !event.leftHeld || !(panDrag_->hiddenFromMode || ActiveMode()->PansOnDrag())) return false;
  const PixelPoint step = panDrag_->last - event.point;
  // `last` stays at the point of the press until the slack is exceeded, so slow movement adds up:
  // 3 pixels are still a click, 4 start the drag.
  if (!panDrag_->started && std::abs(step.x) <= kPanSlack && std::abs(step.y) <= kPanSlack) return false;
  // Now hidden from the mode, the drag goes on even if the mode stops allowing it, and the release
  // is withheld.
  panDrag_ = PanDrag{.last = event.point, .started = true, .hiddenFromMode = true};
  ScrollBy(step);
  return true;
}

// A tool that was chosen from the toolbar enters across the edge, which must not scroll the sheet away.
void SheetView::ScrollAtEdge(const MouseEvent& event) {
  const PixelRect client = ClientRect();
  const int shorterSide = std::min(client.Width(), client.Height());
  // In a client area of 1000 by 600, the pointer must first have been 60 pixels inside.
  edgeScrollArmed_ = edgeScrollArmed_ || client.Inflated(-shorterSide / 10).Contains(event.point);
  // Shift inverts the setting while it is held.
  const bool wanted = LiveSettings().autoPan != event.modifiers.shift;
  if (!edgeScrollArmed_ || !wanted || ElapsedSeconds() - lastEdgeScrollTime_ < kEdgeScrollSeconds) return;

  const int margin = std::max(RoundToInt(kSheetGrid / 2 * Mapping().scale), shorterSide / 30);
  // With a margin of 20 and a width of 1000, x = 990 gives 20, x = 5 gives -20, and x = 500 gives
  // 0.
  const auto toward = [&](int at, int size) { return (at >= size - margin ? margin : 0) - (at < margin ? margin : 0); };
  const PixelPoint step{toward(event.point.x, client.Width()), toward(event.point.y, client.Height())};
  const SheetBox extents = ComputeExtents();
  const SheetPoint arrival = Mapping().ToSheet(client.Centre() + step);
  const int leeway = std::max({extents.Width(), extents.Height(), VisibleBox().Width()});
  if (step == PixelPoint() || !extents.Grown(leeway).Contains(arrival)) return;
  lastEdgeScrollTime_ = ElapsedSeconds();
  // Pans the viewport directly, as ScrollBy would stop at the end of the scrollable area.
  viewport_.Pan(step);
  ShowViewport();
}

void SheetView::OnWheel(const MouseEvent& event, int notches) {
  const double now = ElapsedSeconds();
  const double secondsSinceLast = now - std::exchange(lastWheelTime_, now);
  ZoomBy(WheelZoomFactor(notches, secondsSinceLast, QApplication::doubleClickInterval() * 0.001,
                         LiveSettings().reverseMouseWheelScroll),
         event.point);
}

// Ten pixels a notch, however far the wheel turns.
void SheetView::OnSidewaysWheel(const MouseEvent& /*event*/, int notches) {
  constexpr int kSidewaysStep = 10;
  ScrollBy({notches > 0 ? kSidewaysStep : -kSidewaysStep, 0});
  // ScrollBy does not refresh the pointer, so the mode learns here that the sheet has moved
  // beneath it.
  RefreshPointer();
}

bool SheetView::OnKeyDown(const KeyEvent& event) {
  if (event.key == kKeyEscape) {
    EndActiveMode();
  } else if (event.key == kKeyReturn && lastMouse_) {
    ClickWhereThePointerIs(event.modifiers);
    return true;
  } else if (event.key >= kKeyLeft && event.key <= kKeyDown && lastMouse_) {
    StepPointer(event);
    return true;
  }
  // The key may be Shift or Ctrl, whose change the mode must hear of.
  OnKeyUp(event);
  return event.key == kKeyEscape;
}

// Enter clicks, so that a tool can be worked from the keyboard alone.
void SheetView::ClickWhereThePointerIs(Modifiers modifiers) {
  // A copy, since each handler overwrites lastMouse_. The button is up during the first move, so
  // DragSheet cannot take it for a drag.
  MouseEvent event = *lastMouse_;
  event.modifiers = modifiers;
  event.leftHeld = false;
  event.button = MouseButton::kNone;
  OnMouseMove(event);
  event.button = MouseButton::kLeft;
  event.leftHeld = true;
  OnMouseDown(event);
  event.leftHeld = false;
  OnMouseUp(event);
  event.button = MouseButton::kNone;
  OnMouseMove(event);
}

// An arrow moves the pointer by a pixel, by 10 with Ctrl or Shift, and by 100 with both.
void SheetView::StepPointer(const KeyEvent& key) {
  const int step = key.modifiers.ctrl && key.modifiers.shift ? 100 : key.modifiers.ctrl || key.modifiers.shift ? 10 : 1;
  // Indexed by the key's distance from kKeyLeft, so the key codes must run left, up, right, down.
  const PixelPoint steps[] = {{-step, 0}, {0, -step}, {step, 0}, {0, step}};
  const PixelRect client = ClientRect();
  MouseEvent event = *lastMouse_;
  event.button = MouseButton::kNone;
  // Ctrl and Shift have set the length of the step and must not also act on the mode.
  event.modifiers = {};
  const PixelPoint to = event.point + steps[key.key - kKeyLeft];
  event.point = {std::clamp(to.x, client.left, client.right - 1), std::clamp(to.y, client.top, client.bottom - 1)};
  MovePointer(event.point);
  OnMouseMove(event);
}

void SheetView::OnKeyUp(const KeyEvent& event) {
  // Repeats of a held key change no modifiers and stop here.
  if (!lastMouse_ || lastMouse_->modifiers == event.modifiers) return;
  lastMouse_->modifiers = event.modifiers;
  RefreshPointer();
}

}  // namespace orvane
