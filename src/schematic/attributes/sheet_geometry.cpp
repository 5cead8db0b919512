/*
 * Converts orientations to and from their names and does the arithmetic of combining, undoing and
 * applying them. An orientation is handled as a count of quarter turns plus a mirror flag, which
 * MakeOrientation joins again, so the order of the enumerators and of kOrientationNames must stay
 * in step.
 */
#include "schematic/attributes/sheet_geometry.h"

#include "foundation/messages.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr std::string_view kOrientationNames[kOrientationCount] = {"R0", "R90", "R180", "R270",
                                                                   "M0", "M90", "M180", "M270"};

}  // namespace

std::string_view OrientationName(Orientation orientation) { return kOrientationNames[static_cast<int>(orientation)]; }

Orientation ParseOrientation(std::string_view text) {
  const bool mirrored = IsPrefixNoCase("M", text);
  if (!mirrored && !IsPrefixNoCase("R", text)) MsgBoxF("Internal Error:  Bad mirror/rotation specified");

  while (!text.empty() && !IsDigit(text.front())) text.remove_prefix(1);
  const std::string_view degrees = text.substr(0, text.find_first_not_of("0123456789"));
  // Only the digits are compared, with the four unmirrored names: "M90" gives one turn plus the
  // mirror, while "45" or a text without digits ends in kR0.
  for (int turns = 0; turns < 4; ++turns) {
    if (degrees == kOrientationNames[turns].substr(1)) return MakeOrientation(turns, mirrored);
  }
  MsgBoxF("Internal Error:  Unknown mirror/rotation -- using unrotated");
  return Orientation::kR0;
}

Orientation ComposeOrientations(Orientation first, Orientation then) {
  // Seen from before a mirror, a later turn runs the other way.
  const int laterTurns = IsMirrored(first) ? -QuarterTurns(then) : QuarterTurns(then);
  // For kM0 followed by kR90 the sum is -1, which MakeOrientation masks to 3, giving kM270.
  return MakeOrientation(QuarterTurns(first) + laterTurns, IsMirrored(first) != IsMirrored(then));
}

SheetPoint InverseTransformPoint(Orientation orientation, SheetPoint p) {
  // A mirrored orientation is its own inverse: kM90 sends (x, y) to (y, x), and a second time back
  // again.
  return TransformPoint(IsMirrored(orientation) ? orientation : MakeOrientation(-QuarterTurns(orientation), false), p);
}

unsigned DirectionOfStep(SheetPoint step) {
  if (step.x == 0) return step.y > 0 ? kLeavesDown : kLeavesUp;
  if (step.y == 0) return step.x > 0 ? kLeavesRight : kLeavesLeft;
  return 0;
}

unsigned RotateDirectionBits(unsigned directions, Orientation orientation) {
  unsigned rotated = 0;
  for (const SheetPoint step : {SheetPoint{0, -1}, {0, 1}, {1, 0}, {-1, 0}}) {
    // Under kR90 the step {0, -1} becomes {1, 0}, so kLeavesUp turns into kLeavesRight.
    if (directions & DirectionOfStep(step)) rotated |= DirectionOfStep(TransformPoint(orientation, step));
  }
  return rotated;
}

}  // namespace orvane
