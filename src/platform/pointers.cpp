/*
 * Turns a Pointer value into a Qt cursor, and swaps the program's pointer for the wait shape
 * during long work. PointerCursor maps plain shapes to Qt's own cursors and sends the others
 * through Drawn, which renders an SVG from the resources. Nothing is cached, so a drawn cursor is
 * rendered again on each call. WaitPointer works apart from this, on Qt's application-wide stack
 * of override cursors.
 */
#include "platform/pointers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

namespace orvane {
namespace {

// In logical pixels, the unit of the hot spots below as well.
constexpr int kPointerSize = 32;

// Needs a live QGuiApplication for the pixel ratio. At ratio 2 the pixmap has 64 by 64 physical
// pixels but still counts as 32 by 32, so the hot spot needs no scaling.
QCursor Drawn(const char* name, int hotX, int hotY) {
  const QIcon icon(QString(":/pointers/%1.svg").arg(name));
  return QCursor(icon.pixmap(QSize(kPointerSize, kPointerSize), qGuiApp->devicePixelRatio()), hotX, hotY);
}

// With 32 pixels, numbered 0 to 31, there is no middle one; 15 is the nearer of the two around the
// centre.
QCursor Centred(const char* name) { return Drawn(name, 15, 15); }
// y grows downwards, so (2, 29) lies near the lower left corner, where the drawing must have its
// tip.
QCursor Tipped(const char* name) { return Drawn(name, 2, 29); }
QCursor Lens(const char* name) { return Drawn(name, 12, 12); }

}  // namespace

QCursor PointerCursor(Pointer pointer) {
  switch (pointer) {
    case Pointer::kArrow: return Qt::ArrowCursor;
    case Pointer::kWait: return Qt::WaitCursor;
    case Pointer::kHidden: return Qt::BlankCursor;
    case Pointer::kText: return Qt::IBeamCursor;
    case Pointer::kPointingHand: return Qt::PointingHandCursor;
    case Pointer::kOpenHand: return Qt::OpenHandCursor;
    case Pointer::kClosedHand: return Qt::ClosedHandCursor;
    case Pointer::kCrosshair: return Centred("crosshair");
    case Pointer::kCrosshairLight: return Centred("crosshair_light");
    case Pointer::kZoom: return Lens("zoom");
    case Pointer::kPan: return Lens("pan");
    case Pointer::kScissors: return Drawn("scissors", 15, 9);
    case Pointer::kDuplicate: return Drawn("duplicate", 7, 7);
    case Pointer::kPencil: return Tipped("pencil");
    case Pointer::kVoltageProbe: return Tipped("voltage_probe");
    case Pointer::kDifferentialProbe: return Tipped("differential_probe");
    case Pointer::kProbeStart: return Tipped("probe_start");
    case Pointer::kCurrentProbe: return Centred("current_probe");
    case Pointer::kCurrentLeft: return Centred("current_left");
    case Pointer::kCurrentRight: return Centred("current_right");
    case Pointer::kCurrentUp: return Centred("current_up");
    case Pointer::kCurrentDown: return Centred("current_down");
    case Pointer::kPowerProbe: return Drawn("power_probe", 15, 25);
    case Pointer::kLeftAxis: return Centred("left_axis");
    case Pointer::kRightAxis: return Centred("right_axis");
    case Pointer::kHorizontalAxis: return Centred("horizontal_axis");
    case Pointer::kCursor1: return Centred("cursor_1");
    case Pointer::kCursor2: return Centred("cursor_2");
    case Pointer::kMoveTrace: return Drawn("move_trace", 3, 2);
    case Pointer::kCopyTrace: return Drawn("copy_trace", 3, 2);
  }
  // Reached only by a value outside the enumeration. Without a default case, compilers can warn
  // when a new enumerator is forgotten above.
  return Qt::ArrowCursor;
}

WaitPointer::WaitPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

// Takes back one entry of the stack, so nested WaitPointers keep the wait shape until the
// outermost is gone. This is why copies are forbidden: each would restore once more than was set.
WaitPointer::~WaitPointer() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace orvane
