/*
 * Flattens a sheet and the blocks below it into tables of parts, nets and pins, and turns these
 * into the lines and files of a board netlist. ExportPcbNetlist drives the work: it refreshes the
 * connectivity, lets Flattener descend into the blocks, has the pins chained by net once the last
 * one is known, and passes the tables to RenderPcbNetlist. Names from inside a block are made
 * unique with the path of the blocks around it, while ports and global nets keep their outer
 * names. Trouble is reported in a message box and ends in an empty result, never in a partial
 * netlist.
 */
#include "schematic/pcb/pcb_netlist.h"

#include <algorithm>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/element_line.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/sheet_netlister.h"
#include "schematic/files/symbol_library.h"

namespace orvane {
namespace {

// A block that contains itself would otherwise be entered without end.
constexpr int kDeepestPathSeparators = 64;

// clang-format off
constexpr PcbFormatInfo kFormats[] = {
    {PcbFormat::kAccel, "Accel", "Accel Netlist"},
    {PcbFormat::kAlgorex, "Algorex", "Algorex Netlist"},
    {PcbFormat::kAllegro, "Allegro", "Allegro Netlist"},
    {PcbFormat::kAppliconBravo, "Applicon Bravo", "Applicon Bravo Netlist"},
    {PcbFormat::kAppliconLeap, "Applicon Leap", "Applicon Leap Netlist"},
    {PcbFormat::kCadnetix, "Cadnetix", "Cadnetix Netlist"},
    {PcbFormat::kCalay, "Calay", "Calay Netlist", true},
    {PcbFormat::kCalay90, "Calay90", "Calay90 Netlist", true},
    {PcbFormat::kCbds, "CBDS", "CDBS Netlist"},
    {PcbFormat::kComputervision, "Computervision", "Computervision Netlist"},
    {PcbFormat::kEeDesigner, "EE Designer", "EEDesigner Netlist"},
    {PcbFormat::kExpressPcb, "ExpressPCB", "ExpressPCB Netlist"},
    {PcbFormat::kIntergraph, "Intergraph", "Intergraph Netlist"},
    {PcbFormat::kMentor, "Mentor", "Mentor BoardStation 6 Netlist", true},
    {PcbFormat::kMultiwire, "Multiwire", "Multiwire Netlist"},
    {PcbFormat::kPads, "PADS", "PADS Netlist"},
    {PcbFormat::kScicards, "Scicards", "Scicards Netlist"},
    {PcbFormat::kTango, "Tango", "Tango Netlist"},
    {PcbFormat::kTelesis, "Telesis", "Telesis Netlist"},
    {PcbFormat::kVectron, "Vectron", "Vectron Netlist", true},
    {PcbFormat::kWireList, "Wire List", "Wire List Netlist"},
};
// clang-format on
static_assert(std::size(kFormats) == kPcbFormatCount);

// Takes off a single X, so "X1" gives "1" and "XX1" gives "X1". The result points into the
// argument.
std::string_view WithoutX(std::string_view blockName) {
  return blockName.starts_with('X') || blockName.starts_with('x') ? blockName.substr(1) : blockName;
}

// The name of the symbol pin that stands at that place of the netlist line.
std::string PinNameBySpiceOrder(const SchSymbolInst& instance, int number) {
  if (!instance.symbol) return {};
  const auto& pins = instance.symbol->pins;
  const auto pin = std::ranges::find(pins, number, &SymbolPin::spiceOrder);
  // No pin stands at a place that AddComponent fills with a made-up net; its name stays empty.
  return pin == pins.end() ? std::string() : pin->pinName;
}

// Walks the sheets depth first and adds to the same tables at every level.
class Flattener {
 public:
  Flattener(PcbTables& tables, const NetlistContext& context) : tables_(tables), context_(context) {}

  bool Flatten(const SchematicSheet& sheet, std::string_view blockName, std::string_view blockPath) {
    // Made-up nets take names that none of the sheet's nets has; the block's prefix then keeps them apart.
    FillerNodes fillers(sheet, 0);
    // The reader has named the missing symbols; a board without those parts must not look whole.
    if (context_.requireAllSymbols && AnyInstanceWithoutSymbol(sheet)) return false;
    bool ok = true;
    // An instance with a prefix is a part; one without is a block to descend into. A false from
    // FlattenBlock ends the walk at once, whereas `ok` lets the other instances be processed first
    // and fails the sheet afterwards.
    for (const SchSymbolInst& instance : sheet.instances) {
      // The methods below use the instance's symbol without a check, so no instance lacking one
      // may get past this line.
      if (GetInstanceSymbolPinCount(instance) == 0) continue;
      if (GetInstancePrefix(instance) != kNoSpiceLetter) {
        AddComponent(sheet, instance, fillers, blockName, blockPath);
      } else if (!FlattenBlock(sheet, instance, blockName, blockPath, ok)) {
        return false;
      }
    }
    return ok;
  }

 private:
  void AddComponent(const SchematicSheet& sheet, const SchSymbolInst& instance, FillerNodes& fillers,
                    std::string_view blockName, std::string_view blockPath) {
    // The symbol's name serves as the footprint. For a duplicate designator the tables return the
    // row of the first part, and the pins are added there; the recorded error then keeps the
    // export from using them.
    const int row = tables_.AddComponent({.refDes = HierRefDes(GetInstName(instance), blockPath, blockName),
                                          .value = std::string(instance.attrs.Value(AttrIds().value)),
                                          .footprint = instance.symbol->name});
    if (instance.pinNets.empty()) return;
    const auto addPin = [&](std::string_view net, int position) {
      tables_.AddPinNet(row, MapHierNetName(sheet, net, blockPath, blockName), PinNameBySpiceOrder(instance, position));
    };
    int position = 1;
    for (std::size_t pin = 0; pin < instance.symbol->pins.size(); ++pin, ++position) {
      // Fills gaps in the numbering, so that a pin's place in the list agrees with its number.
      // With pins numbered 1 and 3, place 2 gets a made-up net before pin 3 is added. This counts
      // on the pins being sorted by spiceOrder.
      for (; position < instance.symbol->pins[pin].spiceOrder; ++position) addPin(fillers.Next("MP_%02d"), position);
      const std::string_view net = instance.PinNet(pin);
      if (IsGroundNetName(net)) {
        // Each ground name becomes "0", which MapHierNetName leaves alone, so ground is one net
        // through all blocks.
        addPin("0", position);
      } else if (net.empty()) {
        // Each open pin gets a net of its own; a shared name would connect the open pins to each
        // other.
        addPin(fillers.Next("NC_%02d"), position);
      } else {
        addPin(net, position);
      }
    }
  }

  // False when the flattening must stop at once; `ok` becomes false when it should fail once the sheet is done.
  bool FlattenBlock(const SchematicSheet& sheet, const SchSymbolInst& instance, std::string_view blockName,
                    std::string_view blockPath, bool& ok) {
    const SymbolData& symbol = *instance.symbol;
    const std::optional<std::string> path = ResolveSchematicFile(symbol.name, context_.folder);
    if (!path) {
      // A jumper needs no schematic and is left out without a message.
      if (IsJumper(instance)) return true;
      MsgBoxF("Trouble finding definition of %s", symbol.name);
      return false;
    }
    std::optional<SchematicSheet> block = LoadBlockSheet(*path, symbol, context_);
    if (!block) {
      // Going on with the sheet lets trouble in other blocks show up in the same run.
      ok = false;
      return true;
    }
    for (std::size_t pin = 0; pin < block->ports.size(); ++pin) {
      const std::string_view net = instance.PinNet(pin);
      if (net.empty()) {
        MsgBoxF("Trouble with symbol ports");
      } else {
        // Ports and pins are matched by index. The name stored here is already the one used in the
        // tables, so a net handed down through several blocks keeps its outermost name.
        block->ports[pin].net = MapHierNetName(sheet, IsGroundNetName(net) ? "0" : net, blockPath, blockName);
      }
    }
    const std::string name(GetInstName(instance));
    // Block names are expected to begin with an X, which WithoutX later removes. Instance "U1"
    // becomes "XU1" and appears in paths as "U1"; "X1" stays and appears as "1".
    const std::string childName = name.starts_with('X') || name.starts_with('x') ? name : "X" + name;
    // The path of the blocks above the child.
    const std::string childPath = JoinHierPath(blockName, blockPath);
    // The exception leaves all levels of the recursion at once and is caught in ExportPcbNetlist.
    if (HierPathTooDeep(childPath)) throw NetlistError("Infinite subcircuit recursion detected.");
    if (!Flatten(*block, childName, childPath)) ok = false;
    return true;
  }

  PcbTables& tables_;
  const NetlistContext& context_;
};

std::string ErrorReport(const std::vector<std::string>& errors) {
  std::string text = " --- Errors Occurred in Generating Netlist ---\r\n\r\n";
  for (const std::string& error : errors) text += "      " + error + "\r\n";
  return text;
}

bool IsComponentFileMarker(std::string_view line) { return EqualsNoCase(line, kComponentFileMarker); }

std::string ComponentFilePath(const std::string& netlistPath) { return ReplaceExtension(netlistPath, ".cmp"); }

}  // namespace

std::span<const PcbFormatInfo> PcbFormats() { return kFormats; }

// Formats are numbered from 1, in the order of kFormats. Other numbers give null.
const PcbFormatInfo* FindPcbFormat(int number) {
  return number >= 1 && number <= kPcbFormatCount ? &kFormats[number - 1] : nullptr;
}

// Designators are compared without regard to case, so "r1" after "R1" is a duplicate. It is
// recorded as an error, and the first part's row is returned.
int PcbTables::AddComponent(PcbComponent component) {
  const auto [row, isNew] = componentRows_.try_emplace(ToLower(component.refDes), static_cast<int>(components_.size()));
  if (!isNew) {
    errors_.push_back("Duplicate Reference Designator: " + component.refDes);
    return row->second;
  }
  components_.push_back(std::move(component));
  return row->second;
}

// Finds the net without regard to case; the spelling that came first is the one written out.
int PcbTables::AddNet(std::string_view name) {
  const auto [row, isNew] = netRows_.try_emplace(ToLower(name), static_cast<int>(nets_.size()));
  if (isNew) nets_.push_back({std::string(name)});
  return row->second;
}

// Both lists grow together, so one index gives a pin's net and its name.
void PcbTables::AddPinNet(int component, std::string_view netName, std::string pinName) {
  const int net = AddNet(netName);
  components_[component].pinNets.push_back(net);
  components_[component].pins.push_back(std::move(pinName));
}

// Groups the pins by net and stores each group in one stretch, linked through `next`. With two
// pins on the first net and one on the second, `next` is 1, -1, -1 and the nets start at entries 0
// and 2. Pins added later are missing until this is called again.
void PcbTables::BuildPinChains() {
  entries_.clear();
  std::vector<std::vector<PcbPinEntry>> pinsOfNet(nets_.size());
  for (int component = 0; component < static_cast<int>(components_.size()); ++component) {
    const std::vector<int>& pinNets = components_[component].pinNets;
    for (int pin = 0; pin < static_cast<int>(pinNets.size()); ++pin) {
      pinsOfNet[pinNets[pin]].push_back({.net = pinNets[pin], .component = component, .pin = pin});
    }
  }
  // The nets were added as their first pins came, so each net's entries follow those of the nets before it.
  for (int net = 0; net < static_cast<int>(nets_.size()); ++net) {
    nets_[net].firstEntry = pinsOfNet[net].empty() ? -1 : static_cast<int>(entries_.size());
    for (PcbPinEntry entry : pinsOfNet[net]) {
      // Points to the entry that will follow. For the last pin of the net this is wrong at first
      // and is replaced by -1 after the loop.
      entry.next = static_cast<int>(entries_.size()) + 1;
      entries_.push_back(entry);
    }
    if (!pinsOfNet[net].empty()) entries_.back().next = -1;
  }
}

// An empty block name stands for the top sheet, which adds nothing to the path. Path "a" and block
// "Xb" give "a:b".
std::string JoinHierPath(std::string_view blockName, std::string_view blockPath) {
  if (blockName.empty()) return {};
  if (blockPath.empty()) return std::string(WithoutX(blockName));
  return std::string(TrimRight(Format("%s:%s", blockPath, WithoutX(blockName))));
}

// The first letter stays in front of the path: R1 in block XA gives "R:A:1", and below path "B" it
// gives "R:B:A:1".
std::string HierRefDes(std::string_view name, std::string_view blockPath, std::string_view blockName) {
  if (name.empty()) return {};
  if (blockPath.empty() && blockName.empty()) return std::string(name);
  if (blockPath.empty()) return Format("%s:%s:%s", name.substr(0, 1), WithoutX(blockName), name.substr(1));
  return Format("%s:%s:%s:%s", name.substr(0, 1), blockPath, WithoutX(blockName), name.substr(1));
}

std::string MapHierNetName(const SchematicSheet& sheet, std::string_view name, std::string_view blockPath,
                           std::string_view blockName) {
  if (name.empty() || name == "0") return std::string(name);
  for (const SheetPort& port : sheet.ports) {
    // Ports are tested before global names, so a port's outer net wins even if its name would also
    // count as global.
    if (!port.name.empty() && EqualsNoCase(port.name, name)) return port.net.empty() ? std::string(name) : port.net;
  }
  if (GlobalNetKind(name) != 0) return std::string(name);
  // Net "out" in block X1 below path "A" becomes "A:1:out".
  if (!blockPath.empty()) return Format("%s:%s:%s", blockPath, WithoutX(blockName), name);
  if (!blockName.empty()) return std::string(TrimLeft(Format("%s:%s", WithoutX(blockName), name)));
  return std::string(name);
}

bool HierPathTooDeep(std::string_view path) { return std::ranges::count(path, ':') > kDeepestPathSeparators; }

bool FlattenSchematicForPcb(PcbTables& tables, const SchematicSheet& sheet, const NetlistContext& context,
                            std::string_view blockName, std::string_view blockPath) {
  return Flattener(tables, context).Flatten(sheet, blockName, blockPath);
}

std::optional<std::vector<std::string>> ExportPcbNetlist(SchematicSheet& sheet, PcbFormat format,
                                                         const NetlistContext& context, bool unsaved) {
  // The flattening reads the net of each pin, which must match the sheet as it is now.
  RebuildSheetConnectivity(sheet);
  PcbTables tables;
  try {
    if (!FlattenSchematicForPcb(tables, sheet, context)) return std::nullopt;
  } catch (const NetlistError& error) {
    MsgBoxF("%s", error.what());
    return std::nullopt;
  }
  if (!tables.Errors().empty()) {
    MsgBoxF("%s", ErrorReport(tables.Errors()));
    return std::nullopt;
  }
  tables.BuildPinChains();
  const std::string fileName = FileNameOf(sheet.path);
  // Cuts at the first dot, so "amp.v2.asc" gives "amp"; a name without a dot stays whole.
  const PcbHeader header{.baseName = fileName.substr(0, fileName.find('.')),
                         .sheetPath = sheet.path,
                         .unsaved = unsaved,
                         .now = std::time(nullptr)};
  std::vector<std::string> lines = RenderPcbNetlist(tables, format, header);
  // Happens with formats that write no fixed lines of their own.
  if (lines.empty()) {
    MsgBoxF("The schematic has no components or nets to put in a netlist of this format.");
    return std::nullopt;
  }
  return lines;
}

std::vector<std::string> PcbNetlistFiles(const std::vector<std::string>& lines, const std::string& path) {
  std::vector<std::string> files = {path};
  if (std::ranges::any_of(lines, IsComponentFileMarker)) files.push_back(ComponentFilePath(path));
  return files;
}

// Gathers lines until the marker, saves them under `path`, and starts afresh for the component
// file. If the first file can't be written, the second isn't tried.
bool WritePcbNetlistFiles(const std::vector<std::string>& lines, const std::string& path) {
  std::string text;
  std::string writing = path;
  // Takes `writing` and `text` by reference, so the same call serves both files.
  const auto write = [&] {
    if (SaveTextFile(writing, text)) return true;
    MsgBoxF("Trouble writing file: \"%s\"", writing);
    return false;
  };
  for (const std::string& line : lines) {
    if (!IsComponentFileMarker(line)) {
      text += line + '\n';
      continue;
    }
    if (!write()) return false;
    text.clear();
    writing = ComponentFilePath(path);
  }
  return write();
}

}  // namespace orvane
