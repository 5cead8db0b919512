/*
 * Keeps a view's drawing in a backing picture, shows it with an overlay on top, and passes mouse,
 * wheel and scroll events on to the view's handlers. Invalidate marks the picture stale; the next
 * paint makes it anew with OnDraw and a first slice, and a timer runs further slices between
 * events. Metafiles and printed pages are drawn in full on their own canvas instead. `stale_` and
 * `nextSlice_` tie these paths together: no slice may be pending for a picture that is to be
 * replaced.
 */
#include "platform/canvas_view.h"

#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/clipboard.h"
#include "platform/painter_canvas.h"
#include "platform/qt_bridge.h"
#include "platform/standard_commands.h"

namespace orvane {
namespace {

constexpr int kLinesPerNotch = 3;

MouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return MouseButton::kLeft;
    case Qt::MiddleButton: return MouseButton::kMiddle;
    case Qt::RightButton: return MouseButton::kRight;
    default: return MouseButton::kNone;
  }
}

MouseEvent MouseEventOf(const QSinglePointEvent& event) {
  const QPoint point = event.position().toPoint();
  // `button` is the one that this event is about, and is kNone for a move; the held flags tell the
  // state after the event, so a released button is no longer among them.
  return {.point = {point.x(), point.y()},
          .button = ButtonOf(event.button()),
          .leftHeld = event.buttons().testFlag(Qt::LeftButton),
          .middleHeld = event.buttons().testFlag(Qt::MiddleButton),
          .rightHeld = event.buttons().testFlag(Qt::RightButton),
          .doubleClick = event.type() == QEvent::MouseButtonDblClick,
          .modifiers = FromQt(event.modifiers())};
}

void SetRange(QScrollBar& bar, int contents, int visible) {
  // A smaller range can move the bar's value, and its signal would then call OnScrolled in the
  // middle of a new layout. For contents of 1000 and 300 visible the range is 0 to 700.
  const QSignalBlocker quiet(bar);
  bar.setRange(0, std::max(contents - visible, 0));
  bar.setPageStep(visible);
}

}  // namespace

CanvasView::CanvasView(Document& document)
    : View(document),
      horizontalBar_(new QScrollBar(Qt::Horizontal, this)),
      verticalBar_(new QScrollBar(Qt::Vertical, this)) {
  // Qt then does not clear the widget before a paint, so paintEvent has to cover every pixel
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt reports moves only while a button is held.
  setMouseTracking(true);
  setContextMenuPolicy(Qt::PreventContextMenu);
  for (QScrollBar* bar : {horizontalBar_, verticalBar_}) {
    bar->hide();
    bar->setCursor(Qt::ArrowCursor);
    bar->setAttribute(Qt::WA_NoMousePropagation);
    // Serves bars moved by the user and by OnWheel. ScrollTo blocks this signal, so OnScrolled is
    // not called for it.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      Invalidate();
      OnScrolled();
    });
  }
  Commands().On(cmd::kCopyBitmap, [this] { CopyBitmapToClipboard(); });
  Commands().On(cmd::kWriteMetafile, [this] { WriteMetafile(); });
}

PixelRect CanvasView::ClientRect() const {
  // isHidden tells what was set for the bar itself; isVisible would also be false while the window
  // is not shown.
  return {0, 0, verticalBar_->isHidden() ? width() : verticalBar_->x(),
          horizontalBar_->isHidden() ? height() : horizontalBar_->y()};
}

void CanvasView::Invalidate() {
  stale_ = true;
  nextSlice_.Stop();
  update();
}

void CanvasView::DrawOnBacking(const DrawFunction& draw) {
  // A stale picture is made anew at the next paint, which would wipe out anything drawn on it now.
  if (stale_) return;
  backing_.Draw(draw);
  update();
}

void CanvasView::ContinueDrawing() {
  if (stale_) return;
  DrawSlice();
  update();
}

// Runs the remaining slices at once. Each DrawSlice stops the timer and starts it again only while
// work is left, which ends the loop.
const Picture& CanvasView::FinishDrawing() {
  UpdateBacking();
  while (nextSlice_.IsRunning()) DrawSlice();
  return backing_;
}

void CanvasView::UpdateBacking() {
  const PixelSize size{ClientRect().Width(), ClientRect().Height()};
  // The pixel ratio changes when the window moves to a screen of another density, even if the size
  // stays the same.
  if (backing_.Size() != size || backing_.Image().devicePixelRatio() != devicePixelRatioF()) {
    backing_ = Picture(size, devicePixelRatioF());
    stale_ = true;
  }
  if (!stale_) return;
  backing_.Draw([this](Canvas& canvas) { OnDraw(canvas); });
  // Cleared before the first slice, because DrawSlice schedules no further one while the picture
  // is stale.
  stale_ = false;
  DrawSlice();
}

void CanvasView::DrawSlice() {
  nextSlice_.Stop();
  backing_.Draw([this](Canvas& canvas) {
    // `stale_` is tested after the slice, which may itself have led to Invalidate.
    if (!OnDrawSlice(canvas) || stale_) return;
    // A delay of zero returns to the event loop first, so input and paints get their turn between
    // slices.
    nextSlice_.StartOnce(0, [this] {
      DrawSlice();
      update();
    });
  });
}

// The slices' progress is the view's own state, so a drawing on the screen that was under way starts over.
void CanvasView::DrawCompletely(Canvas& canvas) {
  OnDraw(canvas);
  do {
    // Undoes a clip that OnDraw or the slice before may have left.
    canvas.ResetClip();
  } while (OnDrawSlice(canvas));
  Invalidate();
}

void CanvasView::paintEvent(QPaintEvent*) {
  UpdateBacking();
  const PixelRect client = ClientRect();
  PainterCanvas canvas(this, Surface::kScreen, {client.Width(), client.Height()});
  canvas.Painter().drawImage(0, 0, backing_.Image());
  // These strips lie behind the scroll bars and fill the corner between them. Without a vertical
  // bar the first would run from x = width() to width() - 1, and is empty.
  canvas.Painter().fillRect(QRect(QPoint(client.right, 0), rect().bottomRight()), palette().window());
  canvas.Painter().fillRect(QRect(QPoint(0, client.bottom), rect().bottomRight()), palette().window());
  // Keeps the overlay inside the client area, off the strips just filled.
  canvas.ResetClip();
  OnDrawOverlay(canvas);
}

void CanvasView::SetPointer(Pointer pointer) {
  if (pointer == pointer_) return;
  pointer_ = pointer;
  setCursor(PointerCursor(pointer));
}

void CanvasView::MovePointer(PixelPoint point) {
  pointerPosition_ = point;
  QCursor::setPos(mapToGlobal(QPoint(point.x, point.y)));
}

void CanvasView::SetScrollSize(PixelSize contents, PixelSize lineStep) {
  horizontalBar_->setSingleStep(lineStep.width);
  verticalBar_->setSingleStep(lineStep.height);
  if (contents == contents_) return;
  contents_ = contents;
  PlaceScrollBars();
  Invalidate();
}

void CanvasView::PlaceScrollBars() {
  const int thickness = verticalBar_->sizeHint().width();
  // Each bar takes room from the other. In a view of 300 by 200 with bars 16 thick, contents of
  // 310 by 190 need a horizontal bar, which leaves a height of 184, so a vertical one is needed
  // too. A third test is not: `vertical` can only turn true here when `horizontal` already is.
  bool vertical = contents_.height > height();
  const bool horizontal = contents_.width > width() - (vertical ? thickness : 0);
  vertical = contents_.height > height() - (horizontal ? thickness : 0);
  const int clientWidth = width() - (vertical ? thickness : 0);
  const int clientHeight = height() - (horizontal ? thickness : 0);

  horizontalBar_->setGeometry(0, clientHeight, clientWidth, thickness);
  horizontalBar_->setVisible(horizontal);
  SetRange(*horizontalBar_, contents_.width, clientWidth);
  verticalBar_->setGeometry(clientWidth, 0, thickness, clientHeight);
  verticalBar_->setVisible(vertical);
  SetRange(*verticalBar_, contents_.height, clientHeight);
}

PixelPoint CanvasView::ScrollPosition() const { return {horizontalBar_->value(), verticalBar_->value()}; }

void CanvasView::ScrollTo(PixelPoint position) {
  const PixelPoint before = ScrollPosition();
  // With the signals blocked, a move along both axes leads to one Invalidate. The bars limit the
  // values to their ranges, so the position is read back to see whether anything moved.
  const QSignalBlocker quietHorizontal(horizontalBar_);
  const QSignalBlocker quietVertical(verticalBar_);
  horizontalBar_->setValue(position.x);
  verticalBar_->setValue(position.y);
  if (ScrollPosition() != before) Invalidate();
}

void CanvasView::OnWheel(const MouseEvent& event, int notches) {
  QScrollBar* bar = event.modifiers.shift ? horizontalBar_ : verticalBar_;
  // Positive notches scroll up: with a single step of 20, one notch takes 60 off the value.
  bar->setValue(bar->value() - notches * kLinesPerNotch * bar->singleStep());
}

void CanvasView::CopyBitmapToClipboard() {
  // Without this the copy could show a drawing with slices still to come. The grab below paints
  // the widget, overlay included, and its rectangle leaves out the scroll bars.
  FinishDrawing();
  const PixelRect client = ClientRect();
  SetClipboardPicture(Picture(grab(QRect(0, 0, client.Width(), client.Height())).toImage()));
}

void CanvasView::WriteMetafile() {
  const Document& document = GetDocument();
  const std::string name = document.Path().empty() ? document.Title() : document.Path();
  const auto path = AskSavePath({.path = ReplaceExtension(name, ".wmf"),
                                 .filters = {{"Windows Meta Files (*.wmf)", "*.wmf"}},
                                 .defaultExtension = ".wmf"});
  if (!path) return;
  // The lambda limits the life of `wait`, which is gone before a message about a failed save
  // appears.
  const std::string bytes = [this] {
    const WaitPointer wait;
    return DrawMetafile({ClientRect().Width(), ClientRect().Height()},
                        [this](Canvas& canvas) { DrawCompletely(canvas); });
  }();
  if (!SaveFile(*path, bytes)) MsgBoxF("Couldn't create/overwrite .wmf file \"%s\"", *path);
}

void CanvasView::PrintPage(Canvas& page, int /*index*/) { DrawCompletely(page); }

void CanvasView::HandleMouse(const QSinglePointEvent& event) {
  const MouseEvent mouse = MouseEventOf(event);
  pointerPosition_ = mouse.point;
  switch (event.type()) {
    case QEvent::Enter:
    case QEvent::MouseMove: OnMouseMove(mouse); break;
    case QEvent::MouseButtonRelease: OnMouseUp(mouse); break;
    // Presses and double clicks come here. Qt sends a double click in place of the second press,
    // so the handler still gets one call for each press.
    default: OnMouseDown(mouse);
  }
}

// Touch pads send fractions of a notch, which add up.
void CanvasView::HandleWheel(const QWheelEvent& event) {
  wheelRemainder_ += event.angleDelta().y();
  // With 120 units to a notch, three events of 50 give one notch and leave 30. Division and
  // remainder both round toward zero, so turning back works alike: -150 gives -1 and leaves -30.
  const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
  wheelRemainder_ %= QWheelEvent::DefaultDeltasPerStep;
  if (notches != 0) OnWheel(MouseEventOf(event), notches);
  sidewaysRemainder_ += event.angleDelta().x();
  const int sideways = sidewaysRemainder_ / QWheelEvent::DefaultDeltasPerStep;
  sidewaysRemainder_ %= QWheelEvent::DefaultDeltasPerStep;
  if (sideways != 0) OnSidewaysWheel(MouseEventOf(event), sideways);
}

bool CanvasView::event(QEvent* event) {
  // Once the document is closed, events bypass the handlers here, which may rely on it.
  if (!GetDocument().IsOpen()) return View::event(event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: HandleMouse(*static_cast<QMouseEvent*>(event)); return true;
    case QEvent::Wheel: HandleWheel(*static_cast<QWheelEvent*>(event)); return true;
    // Also when a dialog that covered the pointer closes: what follows the pointer shows again at once.
    case QEvent::Enter: HandleMouse(*static_cast<QEnterEvent*>(event)); break;
    case QEvent::Leave: OnMouseLeave(); break;
    case QEvent::FocusIn:
    case QEvent::FocusOut: OnFocus(event->type() == QEvent::FocusIn); break;
    case QEvent::Resize:
      // The bars are placed first, since ClientRect, and with it the size of the next picture,
      // follows from them.
      PlaceScrollBars();
      Invalidate();
      OnResize();
      break;
    default: break;
  }
  return View::event(event);
}

}  // namespace orvane
