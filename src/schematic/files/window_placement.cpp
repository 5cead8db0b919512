/*
 * Moves the attribute texts of placed symbols so that they stay in order when the symbol is
 * turned. For a whole sheet, the windows of two-pin symbols are first reset to those of the symbol
 * and then placed, beside an upright body or above and below a lying one. After an edit,
 * StackNewAttrWindows instead puts newly shown texts below the lowest one shown before. Window
 * anchors are in symbol coordinates, so steps down the sheet are first turned back into those.
 */
#include "schematic/files/window_placement.h"

#include <algorithm>
#include <optional>

#include "schematic/files/bounds.h"
#include "schematic/files/instance.h"
#include "schematic/files/value_text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// The attribute below which the others are stacked.
struct StackAnchor {
  int id;
  AttrWindow window;
};

// Three quarters of the font size: 12 for a size of 16.
int LineSpacing() { return 3 * (LiveSettings().schFontSize / 4); }

// The step in symbol coordinates that leads down the sheet.
SheetPoint DownwardStep(const SchSymbolInst& instance) {
  // Uses the orientation without the offset, because this is a direction. Upright bodies read its
  // y and lying ones its x, as 1 or -1.
  return InverseTransformPoint(instance.transform.orientation, {0, 1});
}

bool HasShownText(const SchSymbolInst& instance, int id) {
  return IsNonCommentLine(GetInstanceAttrNetlistText(instance, id));
}

bool ShowsText(const SchSymbolInst& instance, int id) {
  return instance.attrs.IsWindowVisible(id) && HasShownText(instance, id);
}

// Returns ids of its own, so that callers can set windows while they go through them. The
// ascending order decides which text is stacked first.
std::vector<int> VisibleIdsAscending(const AttrList& attrs) {
  std::vector<int> ids;
  for (const SchAttr& attr : attrs.Records()) {
    if (attr.window.IsVisible()) ids.push_back(attr.id);
  }
  std::ranges::sort(ids);
  return ids;
}

std::optional<StackAnchor> LowestSymbolWindow(const SymbolData& symbol) {
  std::optional<StackAnchor> lowest;
  for (const int id : VisibleIdsAscending(symbol.attrs)) {
    const AttrWindow& window = *symbol.attrs.FindWindow(id);
    // The greatest y is the lowest. On a tie the smaller id stays, as the comparison is strict.
    if (!lowest || window.anchor.y > lowest->window.anchor.y) lowest = {id, window};
  }
  return lowest;
}

// Upside down, the name would be below the value.
std::optional<StackAnchor> ExchangeNameAndValue(SchSymbolInst& instance) {
  const WellKnownAttrIds& ids = AttrIds();
  const AttrList& symbolAttrs = instance.symbol->attrs;
  // The second value takes part only if the first has no text to show and the symbol itself has no
  // entry for the second.
  int valueId = ids.value;
  if (!HasShownText(instance, valueId)) {
    valueId = ids.value2;
    if (!HasShownText(instance, valueId) || symbolAttrs.Find(valueId)) return std::nullopt;
  }
  const AttrWindow* name = FindEffectiveAttrWindow(instance, ids.instName);
  const AttrWindow* value = FindEffectiveAttrWindow(instance, ids.value);
  if (!symbolAttrs.IsWindowVisible(ids.value) || !name || !name->IsVisible() || !value->IsVisible())
    return std::nullopt;

  // The name's window is copied before the next line may overwrite it. The value moves there, and
  // the remaining texts are stacked from that place on.
  const StackAnchor anchor{valueId, *name};
  instance.attrs.SetWindow(ids.instName, *value);
  instance.attrs.SetWindow(valueId, anchor.window);
  return anchor;
}

void PlaceBesideUprightBody(SchSymbolInst& instance) {
  const int nameId = AttrIds().instName;
  const int down = DownwardStep(instance).y;
  std::optional<StackAnchor> anchor = down > 0 ? LowestSymbolWindow(*instance.symbol) : ExchangeNameAndValue(instance);
  // With no window to build on, or no exchange made, the name's own window starts the stack.
  if (!anchor) {
    const AttrWindow* name = FindEffectiveAttrWindow(instance, nameId);
    if (!name) return;
    anchor = {nameId, *name};
  }
  AttrWindow window = anchor->window;
  for (const int id : VisibleIdsAscending(instance.attrs)) {
    if (id == nameId || id == anchor->id) continue;
    // With a spacing of 12 and an anchor at y = 40, the texts go to 52 and 64 when down is 1, and
    // to 28 and 16 when it is -1.
    window.anchor.y += down * LineSpacing();
    instance.attrs.SetWindow(id, window);
  }
}

void PlaceAroundLyingBody(SchSymbolInst& instance) {
  const SymbolData& symbol = *instance.symbol;
  const Orientation orientation = instance.transform.orientation;
  const SheetBox extent = ComputeSymbolExtent(symbol);
  // Both pins have the same x, so the body runs along y and lies flat on the sheet. Pins at y = 16
  // and 96 put the texts at 56.
  const int middle = (symbol.pins[0].point.y + symbol.pins[1].point.y) / 2;
  const int down = DownwardStep(instance).x;
  // Which side of the extent is up on the sheet depends on the turn. The justification is turned
  // back as well, so that on the sheet the name stands on its anchor and the others hang from
  // theirs.
  const AttrWindow above{{down > 0 ? extent.left : extent.right, middle},
                         UnorientJustification(Justification::kBottom, orientation)};
  AttrWindow below{{down > 0 ? extent.right : extent.left, middle},
                   UnorientJustification(Justification::kTop, orientation)};
  for (const int id : VisibleIdsAscending(instance.attrs)) {
    const bool isName = id == AttrIds().instName;
    instance.attrs.SetWindow(id, isName ? above : below);
    if (!isName) below.anchor.x += down * LineSpacing();
  }
}

std::optional<AttrWindow> LowestShownWindow(const SchSymbolInst& instance, const Placement& placement) {
  std::optional<AttrWindow> lowest;
  for (const SchAttr& attr : instance.attrs.Records()) {
    if (!ShowsText(instance, attr.id)) continue;
    // Compares positions on the sheet, but keeps the window in symbol coordinates, ready to be
    // stepped and set again.
    if (!lowest || placement.Apply(attr.window.anchor).y > placement.Apply(lowest->anchor).y) lowest = attr.window;
  }
  return lowest;
}

// Overlapping means having equal windows, not boxes that touch. Of the first such pair the later
// record is returned, so the earlier one keeps its place.
std::optional<int> FindOverlappingAttrWindow(const SchSymbolInst& instance) {
  for (const SchAttr& covered : instance.attrs.Records()) {
    for (const SchAttr& attr : instance.attrs.Records()) {
      const bool sameWindow = attr.id != covered.id && attr.window == covered.window;
      if (sameWindow && ShowsText(instance, covered.id) && ShowsText(instance, attr.id)) return attr.id;
    }
  }
  return std::nullopt;
}

}  // namespace

void ResetBlockInstanceWindows(SchSymbolInst& instance) {
  if (GetInstanceSymbolPinCount(instance) != 2) return;
  for (const SchAttr& attr : instance.symbol->attrs.Records()) {
    // Attributes that the instance does not hold get no entry. For those that the symbol hides,
    // the anchor is still taken over.
    if (!instance.attrs.Find(attr.id)) continue;
    const AttrWindow hidden{attr.window.anchor, Justification::kInvisible};
    instance.attrs.SetWindow(attr.id, attr.window.IsVisible() ? attr.window : hidden);
  }
}

void PlaceInstanceAttrWindows(SchSymbolInst& instance, bool force) {
  const int turns = QuarterTurns(instance.transform.orientation);
  // An unturned symbol keeps its windows unless forced. The count must be tested before the next
  // line reads both pins.
  if ((turns == 0 && !force) || GetInstanceSymbolPinCount(instance) != 2) return;
  if (instance.symbol->pins[0].point.x != instance.symbol->pins[1].point.x) return;
  if (turns % 2 == 0) {
    PlaceBesideUprightBody(instance);
  } else {
    PlaceAroundLyingBody(instance);
  }
}

void PlaceAllInstanceWindows(SchematicSheet& sheet) {
  for (SchSymbolInst& instance : sheet.instances) {
    // The reset must come first: an upside-down instance that was already placed would otherwise
    // have its name and value exchanged back.
    ResetBlockInstanceWindows(instance);
    PlaceInstanceAttrWindows(instance);
  }
}

bool StackNewAttrWindows(const SchSymbolInst& beforeEdit, SchSymbolInst& instance) {
  std::optional<AttrWindow> window = LowestShownWindow(beforeEdit, instance.transform);
  // If nothing was shown before the edit, there is no text to stack below, and nothing moves.
  if (!window) return false;
  // Half a turn points the symbol's y axis up the sheet, so the step is negated.
  const int step = (QuarterTurns(instance.transform.orientation) >= 2 ? -1 : 1) * LiveSettings().schFontSize;
  bool moved = false;
  // `window` moves on with each call: at a font size of 16, unturned, with the lowest text at y =
  // 40, the new ones go to 56 and 72.
  const auto stack = [&](int id) {
    (IsVertical(window->justification) ? window->anchor.x : window->anchor.y) += step;
    instance.attrs.SetWindow(id, *window);
    moved = true;
  };

  // Goes through a copy, because `stack` changes the instance's list.
  const AttrList edited = instance.attrs;
  for (const SchAttr& attr : edited.Records()) {
    if (ShowsText(instance, attr.id) && !ShowsText(beforeEdit, attr.id)) stack(attr.id);
  }
  // Comes after the loop, so that texts which have just been moved apart are not taken for
  // overlapping.
  if (const std::optional<int> overlapping = FindOverlappingAttrWindow(instance)) stack(*overlapping);
  return moved;
}

}  // namespace orvane
