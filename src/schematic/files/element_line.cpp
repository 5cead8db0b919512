#include "schematic/files/element_line.h"

#include <algorithm>

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/instance.h"
#include "schematic/files/lvs_element_line.h"
#include "schematic/files/sheet_netlister.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

constexpr const char* kNoConnectFiller = "NC_%02d";
constexpr std::int64_t kMaxNodesOfInstance = 10'000'000;

// The elements that take a fixed number of pins, and what their message calls them.
struct FixedElement {
  char letter;
  std::size_t pinCount;
  std::string_view noun;
};
constexpr FixedElement kFixedElements[] = {{'C', 2, "capacitor"}, {'D', 2, "diode"},      {'I', 2, "current source"},
                                           {'L', 2, "Inductor"},  {'R', 2, "resistor"},   {'V', 2, "Voltage source"},
                                           {'J', 3, "JFET"},      {'Q', 3, "transistor"}, {'M', 3, "MOSFET"}};

// The name of a net as a node. A port keeps its name even when that is one of ground's, which a layout calls GND.
std::string MapNetName(const SchematicSheet& sheet, std::string_view net, bool lvs) {
  const auto isPort = [&](const SheetPort& port) { return EqualsNoCase(port.name, net); };
  if (!IsGroundNetName(net) || std::ranges::any_of(sheet.ports, isPort)) return std::string(net);
  return lvs ? "GND" : "0";
}

// The conductors that one pin is connected to.
struct PinConnection {
  std::string_view net;
  bool isBus = false;
  std::vector<std::string> conductors;
  std::int64_t pinWidth = 0;  // 0 for a pin that is no bus.
};

class ElementWriter {
 public:
  ElementWriter(std::string& out, const SchematicSheet& sheet, const SchSymbolInst& instance, FillerNodes& fillers,
                const SheetLineOptions& options)
      : out_(out),
        sheet_(sheet),
        instance_(instance),
        fillers_(fillers),
        options_(options),
        lvs_(options.lvs),
        letter_(NetlistPrefix(instance, options.folder)),
        designEnvironment_(IsDesignEnvironmentOn()),
        cell_(designEnvironment_ && !IsLibrarySymbolInstance(instance)) {}

  void Write() {
    const std::string name = ElementName();
    RequireSaneBusWidth(name);
    if (lvs_) RequireLvsCounterpart(instance_, letter_, name);
    isArray_ = HasBusSyntax(name);
    const std::vector<std::string> names = isArray_ ? ExpandBusSubscripts(name) : std::vector{name};
    ConnectPins();
    if (MostNodesOfLine() * std::ssize(names) > kMaxNodesOfInstance) {
      throw NetlistError(Format("Netlist error:  %s has more than %d nodes", name, kMaxNodesOfInstance));
    }
    const std::string fields = RenameVoltageRefs(sheet_, Fields()) + LayoutLocation();
    for (member_ = 0; member_ < names.size(); ++member_) {
      elementName_ = names[member_];
      if (lvs_ && IsLvsRemoved(instance_)) out_ += '*';
      if (lvs_ && letter_ == 'C' && HasLvsLevel(instance_)) out_ += 'X';
      if (IsSubcircuit() && !IsPrefixNoCase("X", elementName_)) out_ += 'X';
      out_ += elementName_;
      WriteNodes();
      out_.append(fields).append("\n");
    }
  }

 private:
  // A layout's netlists know no section sign: R1 of a capacitor symbol is CR1 there.
  std::string ElementName() const {
    // A cell that is netlisted as its schematic is called as a block is.
    if (letter_ == kNoSpiceLetter && GetInstancePrefix(instance_) != kNoSpiceLetter) {
      return 'X' + std::string(GetInstName(instance_));
    }
    std::string name = NetlistInstanceName(instance_);
    if (lvs_ && name.size() > 1 && name.compare(1, std::string_view("§").size(), "§") == 0) {
      name.erase(1, std::string_view("§").size());
    }
    return name;
  }

  // Where the checker finds the device in the layout.
  std::string LayoutLocation() const {
    if (!lvs_ || lvs_->flavour != LvsFlavour::kZrt || std::string_view("IVTA").find(letter_) != std::string_view::npos) {
      return {};
    }
    const SheetPoint at = InstancePinCentroid(instance_);
    return Format(" X_LOC=%d Y_LOC=%d", at.x, at.y);
  }

  std::string Node(std::string_view net) const { return MapNetName(sheet_, net, lvs_ != nullptr); }

  bool IsSubcircuit() const { return letter_ == kNoSpiceLetter || letter_ == 'X'; }
  const std::vector<SymbolPin>& Pins() const { return instance_.symbol->pins; }

  void ConnectPins() {
    for (std::size_t pin = 0; pin < Pins().size(); ++pin) {
      const std::string_view net = instance_.PinNet(pin);
      const std::string& pinName = Pins()[pin].pinName;
      RequireSaneBusWidth(net);
      PinConnection connection{net, HasBusSyntax(net)};
      connection.conductors = connection.isBus ? ExpandNetNames(sheet_, net) : std::vector{std::string(net)};
      if (IsSubcircuit() && HasBusSyntax(pinName)) {
        RequireSaneBusWidth(pinName);
        connection.pinWidth = CountNetNames(pinName);
      }
      connections_.push_back(std::move(connection));
    }
  }

  std::int64_t MostNodesOfLine() const {
    std::int64_t count = 0;
    for (std::size_t pin = 0; pin < Pins().size(); ++pin) {
      count += (GapBefore(pin) + 1) * std::max<std::int64_t>(connections_[pin].pinWidth, 1);
    }
    return count;
  }

  // The places on the line before this pin that the symbol has no pin for.
  int GapBefore(std::size_t pin) const {
    const int taken = pin == 0 ? 0 : std::max(Pins()[pin - 1].spiceOrder, static_cast<int>(pin));
    return std::max(Pins()[pin].spiceOrder - taken - 1, 0);
  }

  std::string Fields() const {
    if (lvs_) {
      if (std::optional<std::string> fields = LvsFields(instance_, letter_, *lvs_)) return *std::move(fields);
    }
    if (designEnvironment_ && letter_ == kNoSpiceLetter) return BlockFields();
    if (cell_ && letter_ == 'X') return SubcircuitFields();
    if (cell_) {
      if (std::optional<std::string> fields = ProjectFields(instance_, letter_, options_.scaling)) {
        return *std::move(fields);
      }
    }
    if (letter_ == kNoSpiceLetter) {
      const std::string parameters = NetlistParameterFields(instance_);
      return ' ' + SubcircuitNameOfBlock(*instance_.symbol) + (parameters.empty() ? "" : " params:" + parameters);
    }
    if (letter_ == 'X' && IsValue2SubcktInstance(instance_)) {
      return ' ' + GetInstanceAttrNetlistText(instance_, AttrIds().value2);
    }
    return NetlistFields(instance_);
  }

  std::string Raw(std::string_view name) const {
    return GetInstanceAttrNetlistText(instance_, AttrRegistry().AttrIdFromName(name));
  }

  bool InProject() const { return LiveDesignProject().mode == DesignEnvironmentMode::kProject; }

  // The model of a cell, or else its own name; and the substrate and tub nodes in a project.
  std::string SubcircuitFields() const {
    std::string fields;
    if (InProject()) {
      for (const char* node : {"XDef_Tub", "XDef_Sub"}) {
        if (const std::string net = Raw(node); !net.empty()) fields += ' ' + Node(net);
      }
    }
    std::string model = Raw("SpiceModel");
    if (!IsPresent(model)) model = FileStemOf(instance_.symbol->name);
    const std::string level = lvs_ ? std::string() : Raw("Sim_Level");
    if (IsPresent(model)) fields += ' ' + model + level;
    if (const std::string line = Raw("SpiceLine"); IsPresent(line)) fields += ' ' + line;
    return fields;
  }

  std::string BlockFields() const {
    std::string model = Raw("SpiceModel");
    if (!IsPresent(model)) model = SubcircuitNameOfBlock(*instance_.symbol);
    std::string fields = ' ' + model;
    if (const std::string line = Raw("SpiceLine"); IsPresent(line)) fields += ' ' + line;
    return fields;
  }

  static bool IsPresent(std::string_view text) { return !text.empty() && IsNonCommentLine(text); }

  // The net of the instance's pin of that name; empty when it has none.
  std::string PinNetByName(std::string_view pinName) const {
    for (std::size_t pin = 0; pin < Pins().size(); ++pin) {
      if (EqualsNoCase(Pins()[pin].pinName, pinName)) return std::string(instance_.PinNet(pin));
    }
    return {};
  }

  // GATE_BP names the supply, or passes on the gate-bulk net of the enclosing block.
  std::string GateBulkNet(std::string_view key, std::string_view supply, const std::string* enclosing) const {
    const std::string gate = Raw(key);
    if (EqualsNoCase(gate, key)) {
      const std::string net = Raw(supply);
      return net.empty() ? PinNetByName(supply) : net;
    }
    if (EqualsNoCase(gate, Format("PASS_%s", key))) {
      if (!enclosing || enclosing->empty()) {
        throw NetlistError(Format("%s: Calling PASS_%s without %s defined", elementName_, key, key));
      }
      return *enclosing;
    }
    return gate;
  }

  // A block in a project is given its power and gate-bulk nets before its pins.
  void WritePowerNodes() {
    const std::string nets[] = {Raw("PWR"), Raw("RTN"), GateBulkNet("GATE_BP", "PWR", options_.gateBp),
                                GateBulkNet("GATE_BN", "RTN", options_.gateBn)};
    for (const std::string& net : nets) {
      if (!net.empty()) WriteNode(Node(net));
    }
  }

  void WriteNode(std::string_view node) { out_.append(" ").append(node); }

  // The node of the pin on the line in hand. Each member of an array takes its own conductor of a bus.
  std::string NodeOf(std::size_t pin) {
    const PinConnection& connection = connections_[pin];
    const std::size_t conductor = connection.isBus ? member_ : 0;
    const bool exists = conductor < connection.conductors.size() && !connection.conductors[conductor].empty();
    return exists ? Node(connection.conductors[conductor]) : fillers_.Next(kNoConnectFiller);
  }

  void WriteNodes() {
    const auto fixed = std::ranges::find(kFixedElements, letter_, &FixedElement::letter);
    if (fixed != std::end(kFixedElements)) {
      WriteFixedNodes(*fixed);
    } else if (IsSubcircuit()) {
      if (letter_ == kNoSpiceLetter && InProject()) WritePowerNodes();
      WriteSubcircuitNodes();
    } else if (letter_ == 'A') {
      WriteSpecialFunctionNodes();
    } else {
      WriteOrderedNodes();
    }
  }

  void WriteFixedNodes(const FixedElement& element) {
    for (std::size_t pin = 0; pin < element.pinCount; ++pin) {
      if (instance_.PinNet(pin).empty()) throw NetlistError(Format("%s: Missing %s Nodes", elementName_, element.noun));
      WriteNode(NodeOf(pin));
    }
    if (letter_ == 'Q') WriteSubstrateNode();
    if (letter_ == 'M') WriteBulkNodes();
  }

  // The brackets tell the node from a model's name.
  void WriteSubstrateNode() {
    if (lvs_) {
      // Written in the fields.
      if (Pins().size() == 4) WriteNode('[' + NodeOf(3) + ']');
      return;
    }
    std::string node = Pins().size() == 4 ? NodeOf(3) : "0";
    // A cell of the design environment without a substrate pin names its substrate.
    if (Pins().size() != 4 && designEnvironment_) {
      if (const std::string substrate = Raw("Def_Sub"); IsPresent(substrate)) node = substrate;
    }
    WriteNode(IsDigitsOnly(node) ? node : '[' + node + ']');
  }

  void WriteBulkNodes() {
    constexpr std::size_t kSourcePin = 2;
    for (std::size_t pin = kSourcePin + 1; pin < Pins().size(); ++pin) WriteNode(NodeOf(pin));
    if (Pins().size() > kSourcePin + 1) return;
    const std::string bulk = GetInstanceAttrNetlistText(instance_, AttrIds().defSub);
    const bool isNamed = !bulk.empty() && !IsExteriorInstance(instance_);
    WriteNode(isNamed ? Node(SurvivingNetName(sheet_, bulk)) : NodeOf(kSourcePin));
  }

  void WriteOrderedNodes() {
    for (std::size_t pin = 0; pin < Pins().size(); ++pin) {
      for (int gap = GapBefore(pin); gap > 0; --gap) WriteNode(fillers_.Next("p%03d"));
      WriteNode(connections_[pin].net.empty() ? fillers_.Next("u%03d") : NodeOf(pin));
    }
  }

  // The last pin is the common one, and a terminal that is tied to it counts as unused.
  void WriteSpecialFunctionNodes() {
    const std::string common = IsNoConnectNetName(connections_.back().net) ? "0" : NodeOf(Pins().size() - 1);
    for (std::size_t pin = 0; pin < Pins().size(); ++pin) {
      for (int gap = GapBefore(pin); gap > 0; --gap) WriteNode(common);
      WriteNode(IsNoConnectNetName(connections_[pin].net) ? common : NodeOf(pin));
    }
  }

  void WriteSubcircuitNodes() {
    for (std::size_t pin = 0; pin < Pins().size(); ++pin) {
      const PinConnection& connection = connections_[pin];
      for (auto gap = GapBefore(pin) * std::max<std::int64_t>(connection.pinWidth, 1); gap > 0; --gap) {
        WriteNode(fillers_.Next("MP_%02d"));
      }
      if (HasBusSyntax(Pins()[pin].pinName)) {
        WriteBusPinNodes(pin);
      } else if (connection.isBus && !isArray_) {
        throw NetlistError(Format("A bus, %s, is connected to single conductor pin %s(%s)", connection.net,
                                  elementName_, Pins()[pin].pinName));
      } else {
        WriteNode(letter_ == 'X' && IsGroundNetName(connection.net) ? (lvs_ ? "GND" : "0") : NodeOf(pin));
      }
    }
  }

  // One conductor goes to every member of the pin. The members of an array take a wider bus in turn.
  void WriteBusPinNodes(std::size_t pin) {
    const PinConnection& connection = connections_[pin];
    const std::size_t width = connection.pinWidth;
    const std::size_t count = connection.conductors.size();
    for (std::size_t i = 0; i < width; ++i) {
      if (!connection.isBus) {
        WriteNode(NodeOf(pin));
      } else {
        WriteNode(i < count ? connection.conductors[(i + member_ * width) % count] : fillers_.Next(kNoConnectFiller));
      }
    }
  }

  std::string& out_;
  const SchematicSheet& sheet_;
  const SchSymbolInst& instance_;
  FillerNodes& fillers_;
  const SheetLineOptions& options_;
  const LvsLineOptions* lvs_;  // Null for a netlist to simulate.
  const char letter_;
  const bool designEnvironment_;
  const bool cell_;  // Of the design environment, not of the program's own library.
  std::vector<PinConnection> connections_;
  bool isArray_ = false;
  std::size_t member_ = 0;  // Of the array: the line in hand.
  std::string elementName_;
};

NameSet AllNetNames(const SchematicSheet& sheet) {
  NameSet names = PortNames(sheet);
  for (const SchFlag& flag : sheet.flags) {
    names.Insert(flag.name);
    for (const std::string& member : ExpandNetNames(flag.name)) names.Insert(member);
  }
  for (const SchSymbolInst& instance : sheet.instances) {
    for (const std::string& net : instance.pinNets) names.Insert(net);
  }
  return names;
}

}  // namespace

std::string FillerNodes::Next(const char* format) {
  if (!netNames_) netNames_ = AllNetNames(sheet_);
  return netNames_->NextUnused(format, counter_);
}

std::string SubcircuitNameOfBlock(const SymbolData& symbol) { return ReplaceAll(ToLower(symbol.name), " ", "_"); }

char NetlistPrefix(const SchSymbolInst& instance, std::string_view folder) {
  const char letter = GetInstancePrefix(instance);
  if (!IsDesignEnvironmentOn() || !instance.symbol || letter == kNoSpiceLetter) return letter;
  return ResolveSchematicFile(FileStemOf(instance.symbol->name), folder) ? kNoSpiceLetter : letter;
}

void AppendElementLines(std::string& out, const SchematicSheet& sheet, const SchSymbolInst& instance,
                        FillerNodes& fillers, const SheetLineOptions& options) {
  ElementWriter(out, sheet, instance, fillers, options).Write();
}

}  // namespace orvane
