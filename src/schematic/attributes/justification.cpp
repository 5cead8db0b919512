/*
 * Places and turns text by treating a justification as a unit step from the anchor into the text,
 * plus whether the text reads vertically. JustificationStep gives that step; turning, undoing a
 * turn, offsetting a point and laying out a box all build on it. No state is kept between calls. A
 * new enumerator that users may choose needs a step here and an entry in both kNames and
 * kTextJustifications.
 */
#include "schematic/attributes/justification.h"

#include <utility>

#include "foundation/text.h"

namespace orvane {
namespace {

using enum Justification;

constexpr std::pair<Justification, std::string_view> kNames[] = {
    {kLeft, "Left"},          {kRight, "Right"},     {kTop, "Top"},       {kBottom, "Bottom"}, {kCenter, "Center"},
    {kVTop, "VTop"},          {kVBottom, "VBottom"}, {kVRight, "VRight"}, {kVLeft, "VLeft"},   {kVCenter, "VCenter"},
    {kInvisible, "Invisible"}};

// Where a box of that size starts, relative to its anchor, when it lies in the direction of `step` from it.
int StartOfSpan(int step, int size) {
  if (step > 0) return 0;
  // A centred span of odd size starts at the truncated half: size 5 gives -2, so it runs from -2
  // to 3.
  return step < 0 ? -size : -(size / 2);
}

}  // namespace

Justification ParseJustification(std::string_view name) {
  for (const auto& [justification, fullName] : kNames) {
    // The first two letters differ throughout kNames, so the table order does not matter; "vtop"
    // matches on "VT".
    if (IsPrefixNoCase(fullName.substr(0, 2), name)) return justification;
  }
  return kNone;
}

std::string_view JustificationName(Justification justification) {
  if (!IsShown(justification)) justification = kInvisible;
  for (const auto& [known, name] : kNames) {
    if (known == justification) return name;
  }
  return "Left";
}

SheetPoint JustificationStep(Justification justification) {
  switch (justification) {
    case kLeft:
    case kVTop: return {1, 0};
    case kRight:
    case kVBottom: return {-1, 0};
    case kTop:
    case kVRight: return {0, 1};
    case kBottom:
    case kVLeft: return {0, -1};
    default: return {};
  }
}

Justification OrientJustification(Justification stored, Orientation orientation) {
  if (stored <= kNone || stored == kLeftBottom || orientation == Orientation::kR0) return stored;
  // An odd number of quarter turns swaps horizontal and vertical reading. With kLeft under kR90
  // the text becomes vertical and the step {1, 0} turns into {0, 1}, which together name kVRight.
  const bool vertical = IsVertical(stored) != (QuarterTurns(orientation) % 2 == 1);
  const SheetPoint step = TransformPoint(orientation, JustificationStep(stored));
  for (const Justification shown : kTextJustifications) {
    if (IsVertical(shown) == vertical && JustificationStep(shown) == step) return shown;
  }
  return stored;
}

Justification OrientJustificationForWindow(Justification stored, Orientation orientation) {
  return stored == kCenter || stored == kVCenter ? stored : OrientJustification(stored, orientation);
}

Justification UnorientJustification(Justification shown, Orientation orientation) {
  // Searching with OrientJustification itself keeps the two functions exact inverses for the ten
  // user justifications.
  for (const Justification stored : kTextJustifications) {
    if (OrientJustification(stored, orientation) == shown) return stored;
  }
  return shown;
}

SheetPoint OffsetByJustification(SheetPoint point, int distance, Justification justification) {
  const SheetPoint step = JustificationStep(justification);
  return {point.x + step.x * distance, point.y + step.y * distance};
}

SheetBox JustifiedTextBox(SheetPoint anchor, Justification justification, int width, int height) {
  SheetPoint step = JustificationStep(justification);
  if (justification == kLeftBottom) step = {1, -1};
  if (justification == kNone) step = {0, -1};
  // The width runs along the line of text, so for vertical text it is the extent in y.
  if (IsVertical(justification)) std::swap(width, height);
  const SheetPoint corner = anchor + SheetPoint{StartOfSpan(step.x, width), StartOfSpan(step.y, height)};
  return {corner.x, corner.y, corner.x + width, corner.y + height};
}

}  // namespace orvane
