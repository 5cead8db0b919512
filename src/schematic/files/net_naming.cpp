/*
 * Gives names to nets in two stages: first each wire, pin and data flag gets a provisional name,
 * then nets that belong together are merged and renamed. NetNamer runs its public steps in the
 * order of NameNets, because pins and data flags read the nets of wires, and jumpers read the nets
 * of pins. Merges are only recorded in `netAliases` at first, as links from a lower-case losing
 * name to the winner. The last step applies them to the sheet, and the aliases stay there for text
 * that still uses the old names.
 */
#include "schematic/files/net_naming.h"

#include <utility>

#include "expr/bus_names.h"
#include "foundation/text.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"

namespace orvane {
namespace {

class NetNamer {
 public:
  NetNamer(SchematicSheet& sheet, const SheetIndex& index) : sheet_(sheet), index_(index), ports_(PortNames(sheet)) {
    // Generated names must avoid ports and labels, or an unlabelled net would silently join a
    // labelled one.
    takenNames_ = ports_;
    for (const SchFlag& flag : sheet.flags) takenNames_.Insert(flag.name);
    sheet.netAliases.clear();
  }

  void AssignNetNames() {
    std::vector<bool> grouped(sheet_.wires.size());
    int counter = 0;
    for (int seed = 0; seed < std::ssize(sheet_.wires); ++seed) {
      if (grouped[seed]) continue;
      const std::vector<int> group = GroupWires(seed, grouped);
      std::string name(ChooseLabel(group));
      // The counter runs on over all groups, since NextUnused does not record the names it hands
      // out.
      if (name.empty()) name = takenNames_.NextUnused("N%03d", counter);
      for (const int wire : group) sheet_.wires[wire].net = name;
    }
  }

  void AssignPinNets() {
    std::vector<PointIndex::Entry> loosePins;
    for (int i = 0; i < std::ssize(sheet_.instances); ++i) {
      SchSymbolInst& instance = sheet_.instances[i];
      instance.pinNets.clear();
      ForEachPin(instance, [&](const SymbolPin& pin, std::size_t pinIndex, SheetPoint point) {
        // For a connectable pin the wire's net goes before a label at the same point; any other
        // pin can get only the label.
        const std::string_view wireNet = pin.IsConnectable() ? WireNetAt(point) : std::string_view();
        instance.pinNets.emplace_back(wireNet.empty() ? LabelAt(point) : wireNet);
        // NameLoosePins uses `pinIndex` as an index into `pinNets`, so the two must stay in step.
        if (instance.pinNets.back().empty()) loosePins.push_back({point, i, static_cast<int>(pinIndex)});
      });
    }
    NameLoosePins(loosePins);
  }

  void AssignDataFlagNets() {
    for (SchDataFlag& flag : sheet_.dataFlags) {
      // Here the label goes before the wire, the reverse of the order for pins.
      const std::string_view label = LabelAt(flag.point);
      flag.netText = label.empty() ? WireNetAt(flag.point) : label;
    }
  }

  void MergeJumperNets(JumperMerging jumpers) {
    for (const SchSymbolInst& instance : sheet_.instances) {
      if (instance.pinNets.size() < 2 || !IsJumper(instance)) continue;
      const auto [winner, loser] = RankSurvivors(instance.pinNets[0], instance.pinNets[1]);
      // A jumper that ties COM to a net other than GND merges them even when the caller did not
      // ask for all jumpers to merge.
      const bool tiesCom = EqualsNoCase(loser, "COM") && !EqualsNoCase(winner, "GND");
      if (jumpers == JumperMerging::kAll || tiesCom) Merge(winner, loser);
    }
    for (const auto& [first, second] : labelPairs_) {
      const auto [winner, loser] = RankSurvivors(first, second);
      Merge(winner, loser);
    }
    // SurvivingNetName follows a single link, so every alias must point straight at its final
    // name. Survivor changes values but adds no keys, which keeps this loop's iterators valid.
    for (auto& [loser, winner] : sheet_.netAliases) winner = Survivor(winner);
  }

  void UseSurvivingNames() {
    const auto rename = [&](std::string& net) { net = std::string(SurvivingNetName(sheet_, net)); };
    for (SchWire& wire : sheet_.wires) {
      rename(wire.net);
      // A merge can replace a plain name by a bus name or the other way round, so the flag is
      // worked out again.
      wire.isBus = HasBusSyntax(wire.net);
    }
    for (SchSymbolInst& instance : sheet_.instances) std::ranges::for_each(instance.pinNets, rename);
    for (SchDataFlag& flag : sheet_.dataFlags) rename(flag.netText);
  }

 private:
  // The wires connected to the seed, nearest first.
  std::vector<int> GroupWires(int seed, std::vector<bool>& grouped) const {
    std::vector<int> group = {seed};
    grouped[seed] = true;
    for (std::size_t next = 0; next < group.size(); ++next) {
      const SchWire& wire = sheet_.wires[group[next]];
      const auto firstJoined = std::ssize(group);
      for (const SheetPoint point : {wire.p1, wire.p2}) {
        for (const PointIndex::Entry& end : index_.wireEnds.At(point)) {
          if (!grouped[end.element]) group.push_back(end.element);
          grouped[end.element] = true;
        }
      }
      // Only the wires just added are sorted, which keeps the order by distance and makes it
      // independent of the index within one step. ChooseLabel lets later plain labels win, so this
      // order can decide the net's name.
      std::sort(group.begin() + firstJoined, group.end());
    }
    return group;
  }

  // Notes each pair of different labels that it meets. Empty when the wires have no label.
  std::string_view ChooseLabel(const std::vector<int>& group) {
    std::string_view name;
    for (const int wire : group) {
      for (const int flag : FlagsOn(sheet_.wires[wire])) {
        const std::string_view candidate = sheet_.flags[flag].name;
        if (EqualsNoCase(name, candidate)) continue;
        // Other groups may carry the losing label. If A and B meet here and a separate group is
        // labelled A, the pair lets that group be renamed as well.
        if (!name.empty()) labelPairs_.emplace_back(name, candidate);
        if (name.empty() || PreferNetName(ports_, name, candidate)) name = candidate;
      }
    }
    return name;
  }

  std::vector<int> FlagsOn(const SchWire& wire) const {
    std::vector<int> flags;
    for (const SheetPoint point : {wire.p1, wire.p2}) {
      for (const PointIndex::Entry& flag : index_.flags.At(point)) flags.push_back(flag.element);
    }
    std::ranges::sort(flags);
    return flags;
  }

  std::string_view WireNetAt(SheetPoint point) const {
    // Wires with an end at the same point were put in one group, so any of them gives the same
    // net.
    const auto ends = index_.wireEnds.At(point);
    return ends.empty() ? std::string_view() : sheet_.wires[ends.front().element].net;
  }

  std::string_view LabelAt(SheetPoint point) const {
    const auto flags = index_.flags.At(point);
    return flags.empty() ? std::string_view() : sheet_.flags[flags.back().element].name;
  }

  void NameLoosePins(const std::vector<PointIndex::Entry>& loosePins) {
    const auto netOf = [&](const PointIndex::Entry& pin) -> std::string& {
      return sheet_.instances[pin.element].pinNets[pin.part];
    };
    const PointIndex byPoint(loosePins);
    int pinNetCounter = 0;
    int noConnectCounter = 0;
    for (const PointIndex::Entry& pin : loosePins) {
      if (!netOf(pin).empty()) continue;
      const auto touching = byPoint.At(pin.point);
      // Relies on the pins at a point being in order of element: equal ends then mean a single
      // instance. Its pins each get their own NC_ name, even when two of them share the point.
      if (touching.front().element == touching.back().element) {
        netOf(pin) = takenNames_.NextUnused("NC_%02d", noConnectCounter);
        continue;
      }
      const std::string name = takenNames_.NextUnused("P%03d", pinNetCounter);
      for (const PointIndex::Entry& other : touching) netOf(other) = name;
    }
  }

  // Follows the merges so far, and shortens the chain that it followed.
  std::string Survivor(std::string_view name) {
    std::vector<std::string*> chain;
    auto& aliases = sheet_.netAliases;
    for (auto alias = aliases.find(ToLower(name)); alias != aliases.end(); alias = aliases.find(ToLower(name))) {
      chain.push_back(&alias->second);
      name = alias->second;
    }
    std::string survivor(name);
    for (std::string* link : chain) *link = survivor;
    return survivor;
  }

  // The present names of two nets, the one to keep first.
  std::pair<std::string, std::string> RankSurvivors(std::string_view a, std::string_view b) {
    std::pair ranked{Survivor(a), Survivor(b)};
    if (PreferNetName(ports_, ranked.first, ranked.second)) std::swap(ranked.first, ranked.second);
    return ranked;
  }

  // Both names must come from RankSurvivors, so that neither is a key yet. Linking a net to
  // itself, or back into its own chain, would make Survivor loop forever.
  void Merge(const std::string& winner, const std::string& loser) {
    if (!EqualsNoCase(winner, loser)) sheet_.netAliases[ToLower(loser)] = winner;
  }

  SchematicSheet& sheet_;
  const SheetIndex& index_;
  const NameSet ports_;
  NameSet takenNames_;
  // Views of the names in `sheet_.flags`, which must not change while this object is in use.
  std::vector<std::pair<std::string_view, std::string_view>> labelPairs_;
};

}  // namespace

void NameNets(SchematicSheet& sheet, const SheetIndex& index, JumperMerging jumpers) {
  NetNamer namer(sheet, index);
  namer.AssignNetNames();
  namer.AssignPinNets();
  namer.AssignDataFlagNets();
  namer.MergeJumperNets(jumpers);
  namer.UseSurvivingNames();
}

}  // namespace orvane
