/*
 * Rebuilds what a sheet derives from its drawing, in a fixed order: the wiring is tidied, then
 * junctions, net names and label directions are found, and last come texts, coupled inductors,
 * bounds and attributes. The steps of DeriveNets share one SheetIndex, whose entries refer to
 * wires and instances by position. It is therefore built after tidying, and those lists must keep
 * their order while it is in use.
 */
#include "schematic/files/connectivity.h"

#include "foundation/text.h"
#include "schematic/attributes/attr_expansion.h"
#include "schematic/files/bounds.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"
#include "schematic/files/net_naming.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

constexpr std::size_t kEndsAtJunction = 3;

// A junction is a point where at least three wire ends or pins meet. A wire that merely runs
// through the point adds nothing, and without wires even stacked pins make no junction.
void ComputeJunctions(SchematicSheet& sheet, const SheetIndex& index) {
  sheet.junctions.clear();
  if (sheet.wires.empty()) return;
  std::vector<SheetPoint> points;
  for (const PointIndex* ends : {&index.wireEnds, &index.pins}) {
    for (const PointIndex::Entry& end : ends->Entries()) points.push_back(end.point);
  }
  // The merge relies on both indexes being sorted by rows already. It brings equal points side by
  // side, which the loop below needs.
  std::ranges::inplace_merge(points, points.begin() + std::ssize(index.wireEnds.Entries()), IsBeforeByRows);
  for (std::size_t i = kEndsAtJunction - 1; i < points.size(); ++i) {
    const bool isNew = sheet.junctions.empty() || sheet.junctions.back().point != points[i];
    // In sorted order, a point equal to the one two places back has three equal entries. With four
    // ends at one point, the third adds the junction and `isNew` stops the fourth.
    if (isNew && points[i] == points[i - (kEndsAtJunction - 1)]) sheet.junctions.push_back({points[i]});
  }
}

// The direction in which the part's body lies from its pin.
unsigned BodyDirection(const SchSymbolInst& instance, const SymbolPin& pin) {
  const bool showsName = pin.justification != Justification::kNone;
  const SheetPoint step = JustificationStep(showsName ? pin.justification : pin.altJustification);
  return step == SheetPoint{} ? 0 : RotateDirectionBits(DirectionOfStep(step), instance.transform.orientation);
}

void ComputeFlagDirections(SchLabel& label, const SchematicSheet& sheet, const SheetIndex& index) {
  const auto wireEnds = index.wireEnds.At(label.point);
  const auto pins = index.pins.At(label.point);
  label.unattached = wireEnds.empty() && pins.empty();
  label.directions = 0;
  for (const PointIndex::Entry& end : wireEnds) {
    const SchWire& wire = sheet.wires[end.element];
    // Part 0 is the wire's p1, so the step runs from the label to the wire's other end.
    label.directions |= DirectionOfStep((end.part == 0 ? wire.p2 : wire.p1) - label.point);
  }
  if (pins.empty()) return;
  // When several pins share the point, only the first decides where the body lies.
  const SchSymbolInst& instance = sheet.instances[pins.front().element];
  const unsigned body = BodyDirection(instance, instance.symbol->pins[pins.front().part]);
  // A label lies opposite its only wire, which must not put it on top of the part.
  const bool wouldCoverBody = label.directions == RotateDirectionBits(body, Orientation::kR180);
  // With the body to the right and one wire to the left, the label would fall on the part. Adding
  // the body's bit marks both sides as taken.
  if (wireEnds.empty() || wouldCoverBody) label.directions |= body;
}

NameSet CoupledInductors(const SchematicSheet& sheet) {
  NameSet names;
  for (const SchText& text : sheet.texts) {
    if (!text.isDirective) continue;
    int subcircuitDepth = 0;
    for (const std::string_view line : TextLines(text.text)) {
      if (IsPrefixNoCase(".subckt", TrimLeft(line))) ++subcircuitDepth;
      if (IsPrefixNoCase(".ends", TrimLeft(line)) && subcircuitDepth > 0) --subcircuitDepth;
      // Inductors named between .subckt and .ends belong to the subcircuit, not to the sheet. The
      // depth allows for nesting, ignores a stray .ends and starts anew with each text.
      if (subcircuitDepth > 0) continue;
      for (const std::string_view name : CoupledInductorNames(line)) names.Insert(name);
    }
  }
  return names;
}

// A coupled inductor gets the symbol with the phasing dot.
void MarkCoupledInductors(SchematicSheet& sheet) {
  const NameSet coupled = CoupledInductors(sheet);
  for (SchSymbolInst& instance : sheet.instances) {
    if (!instance.symbol || !coupled.Contains(GetInstName(instance))) continue;
    if (!EqualsNoCase(SymbolNameForAsc(instance.symbolName), "ind")) continue;
    // If ind2 cannot be found, the instance keeps its plain symbol. Symbol and name change
    // together, so that they stay in step.
    if (const SymbolData* dotted = Symbols().LookupSymbol("ind2", {})) {
      instance.symbol = dotted;
      instance.symbolName = "ind2";
    }
  }
}

}  // namespace

void RebuildSheetConnectivity(SchematicSheet& sheet, TwinWires twins, JumperMerging jumpers) {
  TidyWiring(sheet, twins);
  DeriveNets(sheet, jumpers);
  RefreshSheetAfterEdit(sheet);
}

void DeriveNets(SchematicSheet& sheet, JumperMerging jumpers) {
  const SheetIndex index(sheet);
  ComputeJunctions(sheet, index);
  NameNets(sheet, index, jumpers);
  for (SchFlag& flag : sheet.flags) ComputeFlagDirections(flag, sheet, index);
  for (SchDataFlag& flag : sheet.dataFlags) ComputeFlagDirections(flag, sheet, index);
}

void RefreshSheetAfterEdit(SchematicSheet& sheet) {
  RemoveEmptyTexts(sheet);
  // Must precede the bounds, since it can exchange an instance's symbol and with it the body to be
  // measured.
  MarkCoupledInductors(sheet);
  ComputeSheetBounds(sheet);
  for (SchSymbolInst& instance : sheet.instances) {
    if (instance.symbol) ExpandInstanceAttrs(instance.attrs, instance.symbol->attrs, LiveDesignProject());
  }
}

// Reads every directive again on each call. To test many instances, build the set once, as
// MarkCoupledInductors does.
bool IsCoupledInductor(const SchematicSheet& sheet, std::string_view name) {
  return CoupledInductors(sheet).Contains(name);
}

}  // namespace orvane
