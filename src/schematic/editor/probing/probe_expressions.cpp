/*
 * Writes the expressions that plot a voltage, current or power picked on the sheet, and finds the
 * direction of a current arrow. The letter of an instance decides which currents it has, how they
 * are named and at which pin they enter; the small functions at the top hold these rules for the
 * rest. For a wire, WireCurrentExpr splits the net there and adds up the pin currents on either
 * side. An empty string means that there is nothing to plot.
 */
#include "schematic/editor/probing/probe_expressions.h"

#include <algorithm>
#include <cstdlib>

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"
#include "schematic/files/point_index.h"
#include "viewer/trace_probe.h"

namespace orvane {
namespace {

bool IsOneOf(char letter, std::string_view letters) { return letters.find(letter) != kNotFound; }
bool IsSubcircuitLetter(char letter) { return letter == 'X' || letter == kNoSpiceLetter; }

// The elements with one current, which flows through their first two pins.
bool HasOneCurrent(char letter) { return IsOneOf(letter, "BCDEFGHILRSVW"); }

// The pin at which that current enters. The simulator counts a voltage-controlled switch's the other way round.
std::size_t EntryPin(char letter) { return letter == 'S' ? 1 : 0; }

// The second letter of the name of each pin's current, as in "Id(M1)".
std::string_view TerminalLetters(char letter) {
  if (IsOneOf(letter, "JZ")) return "dgs";
  if (IsOneOf(letter, "OT")) return "acbd";
  if (letter == 'M') return "dgsb";
  return letter == 'Q' ? "cbes" : "";
}

// kNone is a pin without current, which a sum can skip; kUnknown spoils the whole sum.
enum class PinFlow { kIntoPart, kOutOfPart, kNone, kUnknown };

PinFlow PinCurrentSign(char letter, std::size_t pin) {
  if (IsSubcircuitLetter(letter) || IsOneOf(letter, "JMQZ") || (letter == 'U' && pin < 3)) return PinFlow::kIntoPart;
  if (!HasOneCurrent(letter)) return PinFlow::kUnknown;
  // Pins after the second carry no current here, such as the two controlling pins of a G.
  if (pin >= 2) return PinFlow::kNone;
  return pin == EntryPin(letter) ? PinFlow::kIntoPart : PinFlow::kOutOfPart;
}

void AddTerm(std::string& sum, const std::string& term) {
  // A term brings its own minus, and an empty one leaves the sum as it is: "I(R1)" and "-I(R2)"
  // make "I(R1)-I(R2)".
  if (!sum.empty() && !term.empty() && !term.starts_with('-')) sum += '+';
  sum += term;
}

// Changes the leading sign alone, so a term that is itself a sum has to come in parentheses.
std::string Negated(const std::string& term) { return term.starts_with('-') ? term.substr(1) : '-' + term; }

std::string SubcircuitPowerExpr(const SheetScope& scope, const SchSymbolInst& instance, const std::string& name) {
  std::string sum;
  ForEachPin(instance, [&](const SymbolPin& pin, std::size_t index, SheetPoint) {
    const std::string net = scope.QualifyNetName(instance.PinNet(index));
    // Ground is at zero volts and an unconnected pin has no current, so neither adds power.
    if (IsGroundNetName(net) || IsNoConnectNetName(instance.PinNet(index))) return;
    AddTerm(sum, Format("V(%s)*Ix(%s:%s)", net, name, pin.pinName));
  });
  return sum;
}

// All that is connected to one end of a wire, when the wire itself is taken away.
class WireSide {
 public:
  WireSide(const SchematicSheet& sheet, const PointIndex& wireEnds, std::size_t removed, SheetPoint end)
      : points_{end} {
    std::vector<bool> followed(sheet.wires.size());
    followed[removed] = true;
    // The list grows while it is walked, which is why the loop goes by index. Each wire is
    // followed at most once, so loops of wires end too.
    for (std::size_t next = 0; next < points_.size(); ++next) {
      for (const PointIndex::Entry& entry : wireEnds.At(points_[next])) {
        if (followed[entry.element]) continue;
        followed[entry.element] = true;
        points_.push_back(entry.part == 0 ? sheet.wires[entry.element].p2 : sheet.wires[entry.element].p1);
      }
    }
    // Holds searches by this same order.
    std::ranges::sort(points_, IsBeforeByRows);
  }

  bool Holds(SheetPoint point) const { return std::ranges::binary_search(points_, point, IsBeforeByRows); }

 private:
  std::vector<SheetPoint> points_;
};

struct SideCurrent {
  std::string sum;  // Empty when the side does not tell.
  bool hasJumper = false;
};

// Adds the currents that flow `positive`, and subtracts the others.
SideCurrent SumPinCurrents(const SheetScope& scope, const WireSide& side, PinFlow positive) {
  SideCurrent current;
  // A label joins the net to places that the wires do not reach.
  bool isComplete =
      std::ranges::none_of(scope.sheet.flags, [&](const SchFlag& flag) { return side.Holds(flag.point); });
  for (const SchSymbolInst& instance : scope.sheet.instances) {
    ForEachPin(instance, [&](const SymbolPin& pin, std::size_t index, SheetPoint point) {
      if (!pin.IsConnectable() || !side.Holds(point)) return;
      const PinFlow flow = PinCurrentSign(GetInstancePrefix(instance), index);
      current.hasJumper = current.hasJumper || IsJumper(instance);
      isComplete = isComplete && flow != PinFlow::kUnknown;
      const std::string term = PinCurrentExpression(instance, scope.QualifyName(GetInstName(instance)), index);
      if (flow != PinFlow::kNone) AddTerm(current.sum, flow == positive ? term : Negated(term));
    });
  }
  // A sum that lacks a current would mislead, so it is dropped whole. hasJumper stays, as
  // WireCurrentExpr asks for it either way.
  if (!isComplete) current.sum.clear();
  return current;
}

unsigned MainDirection(SheetPoint step) {
  // An exact diagonal, or no step at all, has no main direction.
  if (std::abs(step.x) == std::abs(step.y)) return 0;
  return DirectionOfStep(std::abs(step.x) > std::abs(step.y) ? SheetPoint{step.x, 0} : SheetPoint{0, step.y});
}

// A name for each node of the instance's netlist line.
std::vector<std::string> PinNamesInNetlistOrder(const SymbolData& symbol) {
  std::vector<std::string> names;
  int place = 1;
  for (const SymbolPin& pin : symbol.pins) {
    const std::vector<std::string> members =
        HasBusSyntax(pin.pinName) ? ExpandNetNames(pin.pinName) : std::vector{pin.pinName};
    // Gaps in the pin order get empty names, so that later names keep their place: A with order 1
    // and B with order 3 give "A", "", "B". This counts on the pins coming in ascending order. The
    // cap on the size stops the filling when an order is very large.
    for (; place < pin.spiceOrder && names.size() < kMaxBusWidth; ++place) names.resize(names.size() + members.size());
    names.insert(names.end(), members.begin(), members.end());
    ++place;
  }
  return names;
}

}  // namespace

std::string VoltageProbeExpression(const std::string& a, const std::string& b) {
  // Two points of one potential give nothing. Otherwise "in" and "out" give "V(in,out)", and with
  // ground in place of "in", "-V(out)".
  if (EqualsNoCase(a, b) || (IsGroundNetName(a) && IsGroundNetName(b))) return {};
  if (IsGroundNetName(a)) return Format("-V(%s)", b);
  return IsGroundNetName(b) ? Format("V(%s)", a) : Format("V(%s,%s)", a, b);
}

std::string PinCurrentExpression(const SchSymbolInst& instance, const std::string& name,
                                 std::optional<std::size_t> pin) {
  const char letter = GetInstancePrefix(instance);
  if (!pin) return Format("I(%s)", name);
  if (IsSubcircuitLetter(letter)) return Format("Ix(%s:%s)", name, instance.symbol->pins[*pin].pinName);
  if (*pin < TerminalLetters(letter).size()) return Format("I%c(%s)", TerminalLetters(letter)[*pin], name);
  // An RC line is simulated as a chain of lumps, of which these are the first and the last resistor.
  constexpr const char* kRcLineCurrents[] = {"I(%s#rlo1)", "-I(%s#rhi1)", "(I(%s#rhi1)-I(%s#rlo1))"};
  // The three currents add up to zero, as those into a part must. The third is in parentheses so
  // that Negated works on it, and ReplaceAll fills both of its placeholders with the one name.
  return letter == 'U' && *pin < std::size(kRcLineCurrents) ? ReplaceAll(kRcLineCurrents[*pin], "%s", name)
                                                            : Format("I(%s)", name);
}

std::string InstancePowerExpr(const SheetScope& scope, const SchSymbolInst& instance,
                              const std::function<bool(const std::string&)>& isPlottable) {
  const char letter = GetInstancePrefix(instance);
  const std::string name = scope.QualifyName(GetInstName(instance));
  if (IsSubcircuitLetter(letter)) return IsJumper(instance) ? "" : SubcircuitPowerExpr(scope, instance, name);

  const auto term = [&](std::size_t from, std::size_t to, const std::string& current) {
    // Without a net on both pins there is no term; pins on the same net give an empty voltage and
    // so no term either.
    if (instance.PinNet(from).empty() || instance.PinNet(to).empty()) return std::string();
    const std::string voltage =
        VoltageProbeExpression(scope.QualifyNetName(instance.PinNet(from)), scope.QualifyNetName(instance.PinNet(to)));
    return voltage.empty() ? voltage : voltage + '*' + current;
  };
  const auto pinTerm = [&](std::size_t from, std::size_t to) {
    return term(from, to, PinCurrentExpression(instance, name, from));
  };
  std::string sum;
  if (HasOneCurrent(letter)) {
    sum = pinTerm(EntryPin(letter), 1 - EntryPin(letter));
  } else if (IsOneOf(letter, "JMQZ")) {
    // Voltages are taken against pin 2, so that pin's own current needs no term: an M gives
    // V(d,s)*Id plus V(g,s)*Ig, and the substrate's term only if it can be plotted.
    sum = pinTerm(0, 2);
    AddTerm(sum, pinTerm(1, 2));
    if (const std::string substrate = pinTerm(3, 2); !substrate.empty() && isPlottable(substrate))
      AddTerm(sum, substrate);
  } else if (IsOneOf(letter, "OT")) {
    sum = pinTerm(0, 1);
    AddTerm(sum, pinTerm(2, 3));
  } else if (letter == 'U') {
    sum = pinTerm(0, 2);
    // The current into pin 1 is -I(#rhi1); taking the voltage from pin 2 to pin 1 absorbs that
    // minus.
    AddTerm(sum, term(2, 1, Format("I(%s#rhi1)", name)));
  }
  return sum;
}

std::string WireCurrentExpr(const SheetScope& scope, std::size_t wire) {
  const SchematicSheet& sheet = scope.sheet;
  const PointIndex wireEnds = PointIndex::OfWireEnds(sheet);
  const WireSide firstSide(sheet, wireEnds, wire, sheet.wires[wire].p1);
  if (firstSide.Holds(sheet.wires[wire].p2)) return {};  // In a loop of wires, the current of one is anybody's guess.
  // Both sums give the current from p2 to p1: what enters the parts on the first side is what the
  // parts on the second side give off.
  const SideCurrent first = SumPinCurrents(scope, firstSide, PinFlow::kIntoPart);
  const SideCurrent second =
      SumPinCurrents(scope, WireSide(sheet, wireEnds, wire, sheet.wires[wire].p2), PinFlow::kOutOfPart);
  if (first.hasJumper || second.hasJumper) return {};
  // The shorter expression is taken, and the second when both are equally long: "I(R1)" wins over
  // "I(R2)+I(R3)".
  return second.sum.empty() || (!first.sum.empty() && first.sum.size() < second.sum.size()) ? first.sum : second.sum;
}

unsigned CurrentArrowDirection(const SchSymbolInst& instance, std::optional<std::size_t> pin) {
  const char letter = GetInstancePrefix(instance);
  const auto pinPoint = [&](std::size_t index) { return instance.transform.Apply(instance.symbol->pins[index].point); };
  // Without a single current, the arrow needs a pin and points from it towards the middle of the
  // body; 0 stands for no direction.
  if (!HasOneCurrent(letter)) return pin ? MainDirection(instance.bodyBounds.Centre() - pinPoint(*pin)) : 0;
  if (GetInstanceSymbolPinCount(instance) < 2) return 0;
  return DirectionOfStep(pinPoint(1 - EntryPin(letter)) - pinPoint(EntryPin(letter)));
}

void RenameSubcircuitPinCurrents(const SheetScope& scope, CRawData& data) {
  for (const SchSymbolInst& instance : scope.sheet.instances) {
    if (GetInstancePrefix(instance) != 'X' && !IsBlockInstance(instance)) continue;
    const std::vector<std::string> pinNames = PinNamesInNetlistOrder(*instance.symbol);
    // PinCurrentExpression writes the symbol's pin names, so the currents in the data have to bear
    // them too. One instance can stand for several members, each renamed by itself.
    for (const std::string& name : InstanceMemberNames(instance))
      RenamePinCurrents(data, scope.QualifyName(name), pinNames);
  }
}

}  // namespace orvane
