/*
 * Builds the hint, the pointer shape and the trace expressions for whatever was hit on a sheet.
 * OfferFor sends the hit to the branch for parts, texts, wire currents or nets; these qualify the
 * names through the scope, form expressions and keep the ones that the waveforms can supply. An
 * offer without traces has nothing to plot, and callers use that to fall back on another offer.
 * Noise data take branches of their own, and operating point values are added to the hint at the
 * end. The waveform pointer may be null, so the branches test it before use.
 */
#include "schematic/editor/probing/prober.h"

#include <algorithm>

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "schematic/editor/operating_point.h"
#include "schematic/editor/probing/probe_expressions.h"
#include "schematic/files/file_syntax.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"
#include "schematic/files/value_text.h"
#include "waveform/expr/real_wave_expr.h"

namespace orvane {
namespace {

// Leaves the data set as it was: merely pointing must not have columns read from the disk.
bool IsPlottableExpr(CRawData* data, const std::string& expression) {
  // An empty expression counts as not plottable, so callers can pass on what an expression builder
  // returned without testing it.
  if (!data || expression.empty()) return false;
  std::vector<bool> needed;
  for (const RawVariable& variable : data->Variables()) needed.push_back(variable.needed);
  // Compile answers with an error text, empty on success. It may mark variables as needed, which
  // is why the flags are saved before and put back after, whether or not it succeeds.
  const bool compiles = RealWaveExpr().Compile(expression, *data).empty();
  for (std::size_t i = 0; i < needed.size(); ++i) data->Variables()[i].needed = needed[i];
  return compiles;
}

// A single variable as the data set spells it; any other expression as it is.
std::string SpelledAsIn(const CRawData& data, const std::string& expression) {
  const std::optional<std::size_t> variable = data.FindVariable(expression);
  return variable ? data.Variables()[*variable].name : expression;
}

// Expects a single DirectionBit. Zero, which stands for an unknown direction, gets the probe
// without an arrow.
Pointer CurrentPointer(unsigned direction) {
  switch (direction) {
    case kLeavesUp: return Pointer::kCurrentUp;
    case kLeavesDown: return Pointer::kCurrentDown;
    case kLeavesLeft: return Pointer::kCurrentLeft;
    case kLeavesRight: return Pointer::kCurrentRight;
    default: return Pointer::kCurrentProbe;
  }
}

std::string EditingHint(const SchSymbolInst& instance) {
  if (IsInstanceEditable(instance)) return Format("Right click to edit %s.", GetInstName(instance));
  const AttrList& attrs = instance.symbol->attrs;
  const std::string_view description = attrs.Value(AttrIds().description);
  // The description stands in for the editing hint only for parts whose model attribute starts
  // with the maker's prefix; other uneditable parts get the plain refusal.
  const bool isMakersPart = IsPrefixNoCase(kMakerPartPrefix, attrs.Value(AttrIds().spiceModel));
  return isMakersPart && !description.empty() ? UnescapeText(description) : "This Component can not be edited.";
}

}  // namespace

// False without waveforms, so where it is true sources_.waveforms can be dereferenced.
bool Prober::IsNoise() const { return sources_.waveforms && sources_.waveforms->IsNoise(); }

ProbeOffer Prober::OfferFor(const SheetHit& hit, bool alt) const {
  if (hit.kind == HitKind::kInstance) return OfferForPart(hit, alt);
  if (!hit.IsNet()) return OfferForText(hit);
  if (hit.kind == HitKind::kWire && alt) {
    // Alt is only a preference: a wire whose current can't be plotted goes on to the offer for its
    // voltage.
    if (ProbeOffer current = OfferForWireCurrent(hit); !current.traces.empty()) return current;
  }
  ProbeOffer offer = OfferForNet(hit);
  const std::string net = scope_.QualifyNetName(hit.name);
  // This value is the voltage to ground even while a reference is set. Ground and buses are left
  // out, having no single voltage worth showing.
  if (!IsGroundNetName(net) && !HasBusSyntax(hit.name)) offer.hint += OperatingPointText(Format("V(%s)", net));
  return offer;
}

ProbeOffer Prober::OfferForText(const SheetHit& hit) const {
  if (hit.kind == HitKind::kText)
    return {Format("Right click to edit \"%s\"", ReplaceAll(hit.name, "\n", " ")), Pointer::kText};
  if (hit.kind == HitKind::kAttribute) {
    if (hit.attributeId == AttrIds().instName) return {"Right click to edit the Name of " + hit.name, Pointer::kText};
    return {Format("Right click to edit \"%s\", the %s of %s", hit.name, AttrRegistry().AttrNameFromId(hit.attributeId),
                   GetInstName(scope_.sheet.instances[hit.index])),
            Pointer::kText};
  }
  // An empty hit ends here too, with the default crosshair and no hint.
  if (hit.kind != HitKind::kDataFlag) return {};
  const std::string& expression = scope_.sheet.dataFlags[hit.index].expression;
  const char* format = sources_.operatingPoint
                           ? "Right click to edit \"%s\", the displayed expression."
                           : "This will display .op information when available, replacing \"???\".  "
                             "Current expression value: \"%s\".";
  return {Format(format, expression.empty() ? "$" : expression), Pointer::kText};
}

ProbeOffer Prober::OfferForWireCurrent(const SheetHit& hit) const {
  const std::string current = sources_.waveforms && !hit.isAmbiguous ? WireCurrentExpr(scope_, hit.index) : "";
  if (!IsPlottableExpr(sources_.waveforms, current)) return {};
  const SchWire& wire = scope_.sheet.wires[hit.index];
  // The expression counts current from the second end to the first, so the arrow follows p1 - p2.
  // With p2 at (0, 0) and p1 at (64, 0) the step is (64, 0), towards p1.
  return {"Click to plot wire current " + current, CurrentPointer(DirectionOfStep(wire.p1 - wire.p2)), {current}};
}

ProbeOffer Prober::OfferForNet(const SheetHit& hit) const {
  // The hint is tested, not the traces: the reference node has a hint but nothing to plot, and
  // must not fall through to the plain texts below.
  if (ProbeOffer voltage = OfferForVoltage(hit.name); !voltage.hint.empty()) return voltage;
  const std::string net = scope_.QualifyNetName(hit.name);
  if (hit.kind != HitKind::kFlag) {
    if (HasBusSyntax(hit.name)) return {"This is bus " + hit.name};
    return {IsGroundNetName(net) ? "This is ground." : Format("This is node %s.", net)};
  }
  if (hit.name == "0") return {"Right click to edit net label.", Pointer::kText};
  // The qualified name follows in brackets only where it differs from the label.
  return {Format("Right click to edit node \"%s\"%s.", hit.name, net == hit.name ? "" : " (" + net + ")"),
          Pointer::kText};
}

ProbeOffer Prober::OfferForVoltage(const std::string& net) const {
  const std::string name = scope_.QualifyNetName(net);
  const std::string& reference = sources_.reference;
  if (IsNoise()) {
    const RawHeader& header = sources_.waveforms->Header();
    // Total noise belongs to the output, so just the two output nets offer it. With output "out"
    // and reference "0", pointing at out offers V(onoise) and ground offers nothing.
    const bool isOutput = EqualsNoCase(name, header.output) || EqualsNoCase(name, header.outputReference);
    if (!isOutput || IsGroundNetName(name) || !sources_.waveforms->FindVariable("V(onoise)")) return {};
    return {"Click to plot V(onoise), total output refered noise.", Pointer::kVoltageProbe, {"V(onoise)"}};
  }
  if (!reference.empty() && EqualsNoCase(name, reference)) return {Format("This is the reference node, V(%s).", name)};
  const std::string against = reference.empty() ? "0" : reference;
  // Takes the net as the sheet names it, because VoltageTraces qualifies and expands it, but
  // `against` has to be qualified already.
  std::vector<std::string> traces = VoltageTraces(net, against);
  if (traces.empty()) return {};
  // For a bus the hint names the whole, while the traces hold one entry for each member found.
  return {Format("Click to plot %s.", VoltageProbeExpression(name, against)), Pointer::kVoltageProbe,
          std::move(traces)};
}

ProbeOffer Prober::OfferForDrag(const std::string& fromNet, const std::string& toNet) const {
  const std::string from = scope_.QualifyNetName(fromNet);
  const std::string to = scope_.QualifyNetName(toNet);
  // Ending on the net where the drag began is a plain click, taken against ground. That offer
  // keeps its traces but has no hint, and the pointer doesn't change.
  const bool isClick = EqualsNoCase(from, to);
  // From a to b gives V(a,b), from a to a gives V(a), and from ground to b gives -V(b). A bus can
  // start a drag, each member being taken against the end net, but the end net is looked up as one
  // name.
  ProbeOffer offer{.pointer = Pointer::kProbeStart, .traces = VoltageTraces(fromNet, isClick ? "0" : to)};
  if (isClick || offer.traces.empty()) return offer;
  offer.hint = Format("Release Left button to plot %s.", VoltageProbeExpression(from, to));
  offer.pointer = Pointer::kDifferentialProbe;
  return offer;
}

bool Prober::HoldsVoltage(const std::string& net) const { return !VoltageTraces(net, "0").empty(); }

std::vector<std::string> Prober::VoltageTraces(const std::string& net, const std::string& against) const {
  std::vector<std::string> traces;
  const CRawData* data = sources_.waveforms;
  const auto isKnown = [&](const std::string& node) {
    return IsGroundNetName(node) || data->FindVariable("V(" + node + ")");
  };
  // isKnown dereferences the data, so the null test has to stand before its first call.
  if (!data || !isKnown(against)) return traces;
  for (const std::string& member : scope_.QualifyNetMembers(net)) {
    const std::string voltage = VoltageProbeExpression(member, against);
    // Members without an expression or a stored voltage are skipped, so a bus may give fewer
    // traces than it has members.
    if (!voltage.empty() && isKnown(member)) traces.push_back(SpelledAsIn(*data, voltage));
  }
  return traces;
}

ProbeOffer Prober::OfferForPart(const SheetHit& hit, bool alt) const {
  const SchSymbolInst& instance = scope_.sheet.instances[hit.index];
  ProbeOffer offer = OfferForPartTrace(hit, alt);
  // OfferForPartTrace words its hint before it knows whether any current exists, so without traces
  // the whole offer is replaced, hint and pointer included.
  if (offer.traces.empty()) {
    offer = {EditingHint(instance), Pointer::kPointingHand};
  } else if (IsInstanceEditable(instance)) {
    offer.hint += "  Right click to edit.";
  }
  offer.hint += OperatingPointOfPart(hit);
  return offer;
}

ProbeOffer Prober::OfferForPartTrace(const SheetHit& hit, bool alt) const {
  CRawData* data = sources_.waveforms;
  if (!data) return {};
  const SchSymbolInst& instance = scope_.sheet.instances[hit.index];
  const std::string name = scope_.QualifyName(hit.name);
  if (IsNoise()) {
    const std::string noise = Format("V(%s)", name);
    if (!data->FindVariable(noise)) return {};
    return {Format("Left-click to plot %s, the total output referred spectral noise density from %s.", noise, name),
            Pointer::kVoltageProbe,
            {SpelledAsIn(*data, noise)}};
  }
  const auto isPlottable = [&](const std::string& expression) { return IsPlottableExpr(data, expression); };
  // Power is offered for real data only. Otherwise this stays empty, isPlottable refuses it, and
  // the current below is offered instead.
  const std::string power = alt && !data->IsComplex() ? InstancePowerExpr(scope_, instance, isPlottable) : "";
  if (isPlottable(power))
    return {Format("Left-click to plot %s dissipation: %s", name, power), Pointer::kPowerProbe, {power}};
  // The hint uses the name as hit, even for an array, while the traces list the members. The list
  // may come out empty.
  return {Format("Left-click to plot %s.", PinCurrentExpression(instance, name, hit.pin)),
          CurrentPointer(CurrentArrowDirection(instance, hit.pin)), CurrentTraces(hit)};
}

// One for each member of an array of parts, and for each member of a pin that is a bus.
std::vector<std::string> Prober::CurrentTraces(const SheetHit& hit) const {
  const SchSymbolInst& instance = scope_.sheet.instances[hit.index];
  // Without a pin the name is empty, has no bus syntax, and leads to the current of the whole
  // part.
  const std::string_view pinName = hit.pin ? std::string_view(instance.symbol->pins[*hit.pin].pinName) : "";
  std::vector<std::string> traces;
  for (const std::string& member : InstanceMemberNames(instance)) {
    const std::string name = scope_.QualifyName(member);
    if (!HasBusSyntax(pinName)) {
      traces.push_back(PinCurrentExpression(instance, name, hit.pin));
      continue;
    }
    // An array of two parts with a pin of three names yields six candidates, such as Ix(X1:a) for
    // member X1 and name a.
    for (const std::string& pin : ExpandNetNames(pinName)) traces.push_back(Format("Ix(%s:%s)", name, pin));
  }
  CRawData* data = sources_.waveforms;
  // Looking up a stored variable comes first, so only composed expressions need a trial
  // compilation. The data can't be null here, as OfferForPartTrace has returned before in that
  // case.
  std::erase_if(traces,
                [&](const std::string& trace) { return !data->FindVariable(trace) && !IsPlottableExpr(data, trace); });
  for (std::string& trace : traces) trace = SpelledAsIn(*data, trace);
  return traces;
}

std::string Prober::OperatingPointOfPart(const SheetHit& hit) const {
  const SchSymbolInst& instance = scope_.sheet.instances[hit.index];
  const char letter = GetInstancePrefix(instance);
  CRawData* data = sources_.operatingPoint;
  // A capacitor carries no direct current, so nothing is shown for C; parts with the letter A are
  // passed over as well.
  if (!data || letter == 'C' || letter == 'A') return {};
  const std::string current = OperatingPointText(PinCurrentExpression(instance, scope_.QualifyName(hit.name), hit.pin));
  // For these letters the text ends with the current, and no dissipation is worked out.
  if (std::string_view("JMQZ").find(letter) != kNotFound) return current;
  // Accepting nothing leaves out the term of a substrate pin, whether or not the data hold its
  // current.
  const std::string power = InstancePowerExpr(scope_, instance, [](const std::string&) { return false; });
  const std::optional<std::string> value = power.empty() ? std::nullopt : FormatOperatingValue(*data, power);
  // The current's text may be empty while the power has a value; the dissipation then stands
  // alone.
  return value ? current + "   Dissipation=" + *value : current;
}

// Empty when there are no data or no value, so callers can append it unconditionally.
std::string Prober::OperatingPointText(const std::string& expression) const {
  CRawData* data = sources_.operatingPoint;
  const std::optional<std::string> value = data ? FormatOperatingValue(*data, expression) : std::nullopt;
  return value ? Format("  DC operating point: %s = %s", SpelledAsIn(*data, expression), *value) : "";
}

ProbeOffer OfferForSaving(const SheetScope& scope, const SheetHit& hit) {
  if (hit.kind == HitKind::kInstance) {
    const char letter = GetInstancePrefix(scope.sheet.instances[hit.index]);
    // R1 is saved as I(R1), whereas X1 and parts without a SPICE letter are saved in the Ix form,
    // as Ix(X1).
    const char* format = letter == 'X' || letter == kNoSpiceLetter ? "Ix(%s)" : "I(%s)";
    return {Format("Left-click to save the current through %s.", hit.name),
            Pointer::kCurrentProbe,
            {Format(format, scope.QualifyName(hit.name))}};
  }
  // This answer and the one for ground carry no trace, so a press there selects nothing in the
  // list.
  if (!hit.IsNet()) return {"Select voltages and currents to save from the simulation"};
  const std::string net = scope.QualifyNetName(hit.name);
  if (IsGroundNetName(net)) return {"This node is ground and is not saved."};
  return {Format("Left click to save V(%s).", net), Pointer::kVoltageProbe, {Format("V(%s)", net)}};
}

}  // namespace orvane
