// The shapes of the mouse pointer. The drawn ones lie in resources/pointers.
#pragma once

class QCursor;

namespace orvane {

enum class Pointer {
  kArrow,
  kWait,
  kHidden,
  kText,
  kPointingHand,
  kOpenHand,
  kClosedHand,
  kCrosshair,       // For light backgrounds.
  kCrosshairLight,  // For dark ones.
  kZoom,
  kPan,
  kScissors,
  kDuplicate,
  kPencil,
  kVoltageProbe,       // Red, as the icon "probe_positive".
  kDifferentialProbe,  // Black, as the icon "probe_reference".
  kProbeStart,         // Grey.
  kCurrentProbe,
  kCurrentLeft,
  kCurrentRight,
  kCurrentUp,
  kCurrentDown,
  kPowerProbe,
  kLeftAxis,
  kRightAxis,
  kHorizontalAxis,
  kCursor1,
  kCursor2,
  kMoveTrace,
  kCopyTrace,
};

QCursor PointerCursor(Pointer pointer);

// Shows the wait pointer everywhere for as long as it lives.
class WaitPointer {
 public:
  WaitPointer();
  ~WaitPointer();
  WaitPointer(const WaitPointer&) = delete;
  WaitPointer& operator=(const WaitPointer&) = delete;
};

}  // namespace orvane
