/*
 * Finds, takes, moves and lands the elements of a symbol, with no state beyond the arguments. A
 * pick names elements by index; TakeForMove or TakeCopies turns it into a CarriedSet, CarriedAt
 * works out where that set is for a pointer position, and PutDown writes the result into the
 * symbol. The indices in picks and sets are good only while the symbol's vectors keep their order,
 * so nothing may be erased between picking and putting down. LandsOnOtherPin answers, before
 * PutDown, whether pins would coincide.
 */
#include "symbol/symbol_edits.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/format.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/drawing/hit_test.h"
#include "schematic/drawing/schematic_style.h"
#include "schematic/files/bounds.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

constexpr double kShapePickReach = 1.5;  // Not included: a point one diagonal step away is still on the line.
// Half of kPinGrid, so the reaches of neighbouring pins on the grid do not overlap: a point midway
// is 8 from both and hits neither.
constexpr int kPinPickReach = 8;         // Not included.
constexpr int kRectangleEdgeReach = 2;   // Not included.
constexpr int kBoxMargin = 2;
// Bounds the search in MakePinUnique. Names are cut to kLongestPinName, so counting up is not
// certain to reach a free one.
constexpr int kMostRenamings = 1000;

// Coordinates are whole units, so shrinking the box by one leaves out exactly its border.
bool IsStrictlyInside(const SheetBox& box, SheetPoint point) { return box.Grown(-1).Contains(point); }

// The result points into the pin's own name and must not outlive it. One leading underscore is
// dropped, no more: "__A" shows as "_A".
std::string_view PinNameShown(const SymbolPin& pin) {
  std::string_view name = pin.pinName;
  if (name.starts_with('_')) name.remove_prefix(1);
  return name;
}

SheetBox PinNameBox(const SymbolPin& pin) {
  return TextLineBox(PinNameShown(pin), OffsetByJustification(pin.point, pin.offset, pin.justification),
                     pin.justification);
}

// A text equal to kMakerPartPrefix takes a fixed box about its anchor, whatever its justification;
// other texts are measured.
SheetBox SymbolTextBox(const SchText& text) {
  if (text.text == kMakerPartPrefix)
    return SheetBox::Spanning(text.anchor - kLogoHalfSize, text.anchor + kLogoHalfSize);
  return TextLineBox(text.text, text.anchor, text.justification);
}

// Erases from the highest index down, so that the lower ones still point at their elements: for 1
// and 3, 3 goes first. The indices must be distinct, since a repeated one would take the element
// that moved into the gap.
template <class T>
void EraseIndices(std::vector<T>& elements, std::vector<std::size_t> indices) {
  std::ranges::sort(indices, std::greater());
  for (const std::size_t index : indices) {
    if (index < elements.size()) elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

// An element without an index matches nothing, because an empty optional is unequal to every
// number.
template <class T>
bool HoldsIndex(const std::vector<Held<T>>& held, std::size_t index) {
  return std::ranges::any_of(held, [&](const Held<T>& item) { return item.index == index; });
}

template <class T, class Move>
void MoveAll(std::vector<Held<T>>& held, Move move) {
  for (Held<T>& item : held) item.element = move(item.element);
}

// An element with a valid index overwrites its original in place; one without, or with an index
// past the end, is appended. Nothing is erased or inserted in between, so the indices of other
// held elements stay good. With 3 pins, a held pin of index 1 replaces pins[1] and a new one gets
// place 3. `landed` receives the final places.
template <class T>
void Land(std::vector<T>& elements, const std::vector<Held<T>>& held, std::vector<std::size_t>* landed = nullptr) {
  for (const Held<T>& item : held) {
    std::size_t index = elements.size();
    if (item.index && *item.index < elements.size()) {
      index = *item.index;
      elements[index] = item.element;
    } else {
      elements.push_back(item.element);
    }
    // What is stored carries no marks, neither of selection nor of stretched points.
    elements[index].state = 0;
    if (landed) landed->push_back(index);
  }
}

// The pin must already be in the symbol, since both uniqueness tests count it as one of the
// holders. With orders 1, 2 and 2, the last pin gets 3.
void MakePinUnique(SymbolData& symbol, std::size_t index) {
  SymbolPin& pin = symbol.pins[index];
  if (!IsSpiceOrderUnique(symbol, pin.spiceOrder)) pin.spiceOrder = NextFreeSpiceOrder(symbol);
  for (int i = 0; i < kMostRenamings && !IsPinNameUnique(symbol, pin.pinName); ++i) {
    const std::string next = NextPinName(pin.pinName);
    // An empty name has no successor, so unnamed pins are left as they are.
    if (next.empty()) break;
    pin.pinName = next;
  }
}

}  // namespace

int NextFreeSpiceOrder(const SymbolData& symbol) {
  // The pins can take up at most as many orders as there are pins, so one from 1 to this number is
  // free. Orders 1, 2, 4 give 3; orders 1, 2, 3 run through the loop and give 4.
  const int most = static_cast<int>(symbol.pins.size()) + 1;
  for (int order = 1; order < most; ++order) {
    if (std::ranges::find(symbol.pins, order, &SymbolPin::spiceOrder) == symbol.pins.end()) return order;
  }
  return most;
}

bool IsSpiceOrderUnique(const SymbolData& symbol, int order) {
  // Below 2 and not 0, because the pin that is asked about is in the list itself. An order that no
  // pin has counts as unique too.
  return std::ranges::count(symbol.pins, order, &SymbolPin::spiceOrder) < 2;
}

bool IsPinNameUnique(const SymbolData& symbol, std::string_view name) {
  return std::ranges::count_if(symbol.pins, [&](const SymbolPin& pin) { return EqualsNoCase(pin.pinName, name); }) < 2;
}

std::string NextPinName(std::string_view name) {
  if (name.empty()) return {};
  // Ends as the index of the first digit of the trailing run, or as the length of the name if it
  // does not end in a digit.
  std::size_t digits = name.size();
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  const std::string_view run = name.substr(digits);
  // A run too long for a number is counted from its last digits, so that the name still changes.
  const std::string_view counted = run.substr(run.size() > 9 ? run.size() - 9 : 0);
  // Nine digits at most, so neither the number nor its successor can overflow. "A1234567890123"
  // counts 567890123 and keeps "A1234" in front, giving "A1234567890124". No digits count as 0,
  // which makes "A" into "A1".
  const long long number = counted.empty() ? 0 : std::atoll(std::string(counted).c_str());
  std::string next = std::string(name.substr(0, digits + run.size() - counted.size())) + Format("%lld", number + 1);
  // Cuts at the front, because the counted digits at the end are what makes the name differ.
  return next.size() > kLongestPinName ? next.substr(next.size() - kLongestPinName) : next;
}

// The instance name's window is made from the prefix alone, even if the attribute has a value:
// prefix "R" gives "Rnnn", "X" gives "Unnn", and none gives "<InstName>".
std::string AttrWindowText(const SymbolData& symbol, int id) {
  const WellKnownAttrIds& ids = AttrIds();
  if (id == ids.instName) {
    const std::string_view prefix = symbol.attrs.Value(ids.prefix);
    if (prefix.empty()) return "<InstName>";
    return Format("%snnn", IsPrefixNoCase("X", prefix) ? std::string_view("U") : prefix);
  }
  const std::string_view value = symbol.attrs.Value(id);
  return value.empty() ? Format("<%s>", AttrRegistry().AttrNameFromId(id)) : std::string(value);
}

SymbolPick PickInBox(const SymbolData& symbol, const SheetBox& box, bool drag) {
  SymbolPick pick;
  // Translates a mask into a pick. Exactly kSelected means the whole element and is stored as no
  // points; other bits are the points inside the box and are kept; 0 picks nothing.
  const auto add = [&](SymbolPart part, std::size_t index, unsigned bits) {
    if (bits == kSelected) {
      pick.push_back({{part, index}});
    } else if (bits != 0) {
      pick.push_back({{part, index}, bits});
    }
  };
  const auto addShapes = [&](SymbolPart part, const auto& shapes) {
    for (std::size_t i = 0; i < shapes.size(); ++i) add(part, i, StretchMask(shapes[i], box, drag));
  };
  addShapes(SymbolPart::kLine, symbol.lines);
  addShapes(SymbolPart::kRectangle, symbol.rectangles);
  addShapes(SymbolPart::kCircle, symbol.circles);
  addShapes(SymbolPart::kArc, symbol.arcs);
  for (std::size_t i = 0; i < symbol.texts.size(); ++i)
    add(SymbolPart::kText, i, box.Contains(symbol.texts[i].anchor) ? unsigned{kSelected} : 0U);
  for (std::size_t i = 0; i < symbol.pins.size(); ++i)
    add(SymbolPart::kPin, i, box.Contains(symbol.pins[i].point) ? unsigned{kSelected} : 0U);
  // A window counts by its anchor alone, however far its text reaches, and is recorded by
  // attribute id, not by its place among the records.
  for (const SchAttr& attr : symbol.attrs.Records()) {
    if (attr.window.IsVisible() && box.Contains(attr.window.anchor))
      pick.push_back({{SymbolPart::kWindow, static_cast<std::size_t>(attr.id)}});
  }
  return pick;
}

// Rectangles come last because their whole inside counts; tried earlier, they would hide every
// element that lies within them.
std::optional<SymbolElement> PickAt(const SymbolData& symbol, SheetPoint point) {
  for (const auto& [kind, part] : {std::pair{GraphicKind::kLine, SymbolPart::kLine},
                                   {GraphicKind::kArc, SymbolPart::kArc},
                                   {GraphicKind::kCircle, SymbolPart::kCircle}}) {
    if (const auto hit = FindShapeWithin(symbol, point, kind, kShapePickReach)) return SymbolElement{part, hit->index};
  }
  if (const auto pin = FindPinAt(symbol, point)) return SymbolElement{SymbolPart::kPin, *pin};
  if (const auto text = FindTextAt(symbol, point)) return SymbolElement{SymbolPart::kText, *text};
  if (const auto id = FindAttrWindowAt(symbol, point))
    return SymbolElement{SymbolPart::kWindow, static_cast<std::size_t>(*id)};
  for (std::size_t i = 0; i < symbol.rectangles.size(); ++i) {
    const SchShape& rectangle = symbol.rectangles[i];
    if (SheetBox::Spanning(rectangle.p1, rectangle.p2).Grown(kBoxMargin).Contains(point))
      return SymbolElement{SymbolPart::kRectangle, i};
  }
  return std::nullopt;
}

std::optional<std::size_t> FindPinAt(const SymbolData& symbol, SheetPoint point) {
  const std::vector<SymbolPin>& pins = symbol.pins;
  // The points of all pins are tried before any name, so a long name lying over another pin does
  // not take its click. Within a pass the first pin in the vector wins, not the nearest. A point 7
  // units away on both axes hits, one 8 away does not.
  for (std::size_t i = 0; i < pins.size(); ++i) {
    const SheetPoint away = pins[i].point - point;
    if (std::abs(away.x) < kPinPickReach && std::abs(away.y) < kPinPickReach) return i;
  }
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (pins[i].justification > Justification::kNone && IsStrictlyInside(PinNameBox(pins[i]), point)) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindTextAt(const SymbolData& symbol, SheetPoint point) {
  const std::vector<SchText>& texts = symbol.texts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // An exact hit on the anchor finds a text that is not shown as well; the test for the text's
    // box below asks IsShown.
    if (texts[i].anchor == point) return i;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (IsShown(texts[i].justification) && IsStrictlyInside(SymbolTextBox(texts[i]), point)) return i;
  }
  return std::nullopt;
}

std::optional<int> FindAttrWindowAt(const SymbolData& symbol, SheetPoint point) {
  const auto records = symbol.attrs.Records();
  for (const SchAttr& attr : records) {
    // Unlike for texts, a window that is not visible is not found by its anchor either.
    if (attr.window.IsVisible() && attr.window.anchor == point) return attr.id;
  }
  for (const SchAttr& attr : records) {
    if (!attr.window.IsVisible()) continue;
    // Measures the text that the editor shows, so an empty attribute is found by its bracketed
    // name.
    const std::string text = AttrWindowText(symbol, attr.id);
    if (!text.empty() && IsStrictlyInside(TextLineBox(text, attr.window.anchor, attr.window.justification), point))
      return attr.id;
  }
  return std::nullopt;
}

std::optional<SymbolElement> FindShapeAt(const SymbolData& symbol, SheetPoint point) {
  for (const auto& [kind, part] : {std::pair{GraphicKind::kLine, SymbolPart::kLine},
                                   {GraphicKind::kCircle, SymbolPart::kCircle},
                                   {GraphicKind::kArc, SymbolPart::kArc}}) {
    if (const auto hit = FindShapeWithin(symbol, point, kind, kShapePickReach)) return SymbolElement{part, hit->index};
  }
  const auto between = [](int value, int a, int b) { return std::min(a, b) <= value && value <= std::max(a, b); };
  const auto near = [](int value, int edge) { return std::abs(value - edge) < kRectangleEdgeReach; };
  for (std::size_t i = 0; i < symbol.rectangles.size(); ++i) {
    // The binding names the fields by position, so a field added to SchShape or moved within it
    // has to be followed here.
    const auto& [p1, p2, style, state] = symbol.rectangles[i];
    // Only the edges count, unlike in PickAt. For a rectangle from (0, 0) to (100, 50), the point
    // (1, 20) hits the left edge and (2, 20) does not; (-1, -1) misses, being outside the span of
    // both edges at that corner.
    if (((near(point.x, p1.x) || near(point.x, p2.x)) && between(point.y, p1.y, p2.y)) ||
        ((near(point.y, p1.y) || near(point.y, p2.y)) && between(point.x, p1.x, p2.x)))
      return SymbolElement{SymbolPart::kRectangle, i};
  }
  return std::nullopt;
}

void DeleteElements(SymbolData& symbol, const SymbolPick& pick) {
  // Indices are gathered by kind first and erased afterwards, since erasing during the walk would
  // shift those still to come. The array needs one entry for each value of SymbolPart.
  std::vector<std::size_t> indices[7];
  for (const PickedElement& picked : pick) {
    // A shape picked by some of its points stays, as part of it lies outside the box.
    if (!picked.IsWhole()) continue;
    if (picked.element.part == SymbolPart::kWindow) {
      symbol.attrs.Remove(static_cast<int>(picked.element.index));
    } else {
      indices[static_cast<int>(picked.element.part)].push_back(picked.element.index);
    }
  }
  EraseIndices(symbol.lines, indices[static_cast<int>(SymbolPart::kLine)]);
  EraseIndices(symbol.rectangles, indices[static_cast<int>(SymbolPart::kRectangle)]);
  EraseIndices(symbol.circles, indices[static_cast<int>(SymbolPart::kCircle)]);
  EraseIndices(symbol.arcs, indices[static_cast<int>(SymbolPart::kArc)]);
  EraseIndices(symbol.texts, indices[static_cast<int>(SymbolPart::kText)]);
  EraseIndices(symbol.pins, indices[static_cast<int>(SymbolPart::kPin)]);
}

bool CarriedSet::IsEmpty() const {
  return lines.empty() && rectangles.empty() && circles.empty() && arcs.empty() && texts.empty() && pins.empty() &&
         windows.empty() && stretchLines.empty() && stretchRectangles.empty() && stretchCircles.empty() &&
         stretchArcs.empty();
}

// Copies each picked element with its index, so that PutDown overwrites the original. The pick
// must come from this symbol as it is now: the indices of shapes, texts and pins are used
// unchecked.
CarriedSet TakeForMove(const SymbolData& symbol, const SymbolPick& pick, SheetPoint origin, SheetPoint centre) {
  CarriedSet set{.carry = {origin, centre}};
  for (const auto& [element, points] : pick) {
    const std::size_t i = element.index;
    switch (element.part) {
      case SymbolPart::kLine:
        (points ? set.stretchLines : set.lines).push_back({symbol.lines[i], i});
        // From here on `state` says which points follow the pointer; CarriedAt relies on it.
        if (points) set.stretchLines.back().element.state = points;
        break;
      case SymbolPart::kRectangle:
        (points ? set.stretchRectangles : set.rectangles).push_back({symbol.rectangles[i], i});
        if (points) set.stretchRectangles.back().element.state = points;
        break;
      case SymbolPart::kCircle:
        (points ? set.stretchCircles : set.circles).push_back({symbol.circles[i], i});
        if (points) set.stretchCircles.back().element.state = points;
        break;
      case SymbolPart::kArc:
        (points ? set.stretchArcs : set.arcs).push_back({symbol.arcs[i], i});
        if (points) set.stretchArcs.back().element.state = points;
        break;
      case SymbolPart::kText: set.texts.push_back({symbol.texts[i], i}); break;
      case SymbolPart::kPin: set.pins.push_back({symbol.pins[i], i}); break;
      case SymbolPart::kWindow:
        if (const AttrWindow* window = symbol.attrs.FindWindow(static_cast<int>(i)))
          set.windows.push_back({static_cast<int>(i), *window});
        break;
    }
  }
  return set;
}

CarriedSet TakeCopies(const SymbolData& symbol, const SymbolPick& pick, SheetPoint origin, SheetPoint centre) {
  CarriedSet set{.carry = {origin, centre}};
  for (const auto& [element, points] : pick) {
    // A copy of some points of a shape would be no shape, so partly picked ones are left out.
    if (points != 0) continue;
    const std::size_t i = element.index;
    switch (element.part) {
      // The empty index makes Land append the copy instead of replacing the original.
      case SymbolPart::kLine: set.lines.push_back({symbol.lines[i], {}}); break;
      case SymbolPart::kRectangle: set.rectangles.push_back({symbol.rectangles[i], {}}); break;
      case SymbolPart::kCircle: set.circles.push_back({symbol.circles[i], {}}); break;
      case SymbolPart::kArc: set.arcs.push_back({symbol.arcs[i], {}}); break;
      case SymbolPart::kText: set.texts.push_back({symbol.texts[i], {}}); break;
      case SymbolPart::kPin: set.pins.push_back({symbol.pins[i], {}}); break;
      // Windows are kept by attribute id, so there is no place for a second one of the same
      // attribute.
      case SymbolPart::kWindow: break;
    }
  }
  return set;
}

// Works from the set as it was taken, not from an earlier result, so it can be called for each
// pointer position without offsets or turns adding up.
CarriedSet CarriedAt(const CarriedSet& set, SheetPoint pointer) {
  CarriedSet placed = set;
  const Orientation turn = set.carry.turn;
  // Whole shapes as the sheet's marked ones; stretched shapes by the marks of their points.
  const auto whole = [&](auto shape) {
    // CarryMarkedPoints goes by the marks in `state`, so a whole shape is marked as selected for
    // the call, and cleared again to be drawn and stored as an ordinary one.
    shape.state = kSelected;
    CarryMarkedPoints(shape, set.carry, pointer);
    shape.state = 0;
    return shape;
  };
  const auto stretch = [&](auto shape) {
    CarryMarkedPoints(shape, set.carry, pointer);
    shape.state = 0;
    return shape;
  };
  MoveAll(placed.lines, whole);
  MoveAll(placed.rectangles, whole);
  MoveAll(placed.circles, whole);
  MoveAll(placed.arcs, whole);
  MoveAll(placed.texts, [&](SchText text) {
    text.anchor = set.carry.Apply(text.anchor, pointer);
    text.justification = OrientJustification(text.justification, turn);
    text.state = 0;
    return text;
  });
  MoveAll(placed.pins, [&](SymbolPin pin) {
    pin.point = set.carry.Apply(pin.point, pointer);
    pin.justification = OrientJustification(pin.justification, turn);
    pin.state = 0;
    return pin;
  });
  for (HeldWindow& held : placed.windows) {
    held.window.anchor = set.carry.Apply(held.window.anchor, pointer);
    // An invisible window keeps its justification, which is what hides it.
    if (held.window.IsVisible()) held.window.justification = OrientJustification(held.window.justification, turn);
  }
  MoveAll(placed.stretchLines, stretch);
  MoveAll(placed.stretchRectangles, stretch);
  MoveAll(placed.stretchCircles, stretch);
  MoveAll(placed.stretchArcs, stretch);
  // The elements now include the offset and the turn. Keeping the old carry would apply both a
  // second time if the result were placed again.
  placed.carry = {pointer, {}};
  return placed;
}

void PutDown(SymbolData& symbol, const CarriedSet& set, SheetPoint pointer, bool renamePins) {
  const CarriedSet placed = CarriedAt(set, pointer);
  Land(symbol.lines, placed.lines);
  Land(symbol.rectangles, placed.rectangles);
  Land(symbol.circles, placed.circles);
  Land(symbol.arcs, placed.arcs);
  Land(symbol.texts, placed.texts);
  // These indices still hold after the landings above, which replace in place or append at the
  // end.
  Land(symbol.lines, placed.stretchLines);
  Land(symbol.rectangles, placed.stretchRectangles);
  Land(symbol.circles, placed.stretchCircles);
  Land(symbol.arcs, placed.stretchArcs);
  std::vector<std::size_t> landedPins;
  Land(symbol.pins, placed.pins, &landedPins);
  // Runs once all pins are in, so that carried pins are compared with each other too, each seeing
  // the changes made before it. Beside D1 with order 1 and D2 with order 2, a copy of D1 becomes
  // D3 with order 3.
  if (renamePins) {
    for (const std::size_t index : landedPins) MakePinUnique(symbol, index);
  }
  for (const HeldWindow& held : placed.windows) symbol.attrs.SetWindow(held.id, held.window);
}

bool LandsOnOtherPin(const SymbolData& symbol, const CarriedSet& set, SheetPoint pointer) {
  const CarriedSet placed = CarriedAt(set, pointer);
  for (std::size_t i = 0; i < symbol.pins.size(); ++i) {
    // Originals being moved leave their place and do not count. Copies have no index, so a copy
    // over its own original does count as landing on a pin.
    if (HoldsIndex(set.pins, i)) continue;
    const auto here = [&](const Held<SymbolPin>& held) { return held.element.point == symbol.pins[i].point; };
    if (std::ranges::any_of(placed.pins, here)) return true;
  }
  return false;
}

}  // namespace orvane
