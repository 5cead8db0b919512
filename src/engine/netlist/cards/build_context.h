// What the card parsers share while one circuit is built.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "engine/common/name_table.h"
#include "engine/netlist/deck/deck.h"
#include "engine/netlist/listing.h"

namespace orvane {

struct BuiltModel {
  DeviceKind kind;
  ModelId id;
};

// A stepped source or model parameter, until the card that it changes has come by.
struct PendingSetting {
  SweepSetting setting;
  bool applied = false;
};

struct BuildContext {
  const Deck& deck;
  const ReaderSettings& settings;
  RunLog& log;
  std::mt19937_64& random;
  std::set<std::string>& acceptedMissingModels;  // so that a stepped run asks once
  CircuitBuilder* builder = nullptr;             // none while only commands are read
  ExpandedListing* listing = nullptr;
  Netlist netlist;

  std::vector<PendingSetting> pendingSettings;
  double temperature = 27;  // °C
  bool hasGround = false;

  // Texts in subcircuits are parsed once for all calls; the key is where a text lies in its file.
  std::unordered_map<const char*, ExprSyntax> parsedExpressions;
  std::unordered_map<const char*, std::vector<Assignment>> parsedArguments;
  // Counts each use of a parameter, a function or a random number, to tell which cards are the same in every call.
  long long variableReads = 0;
  int evaluationDepth = 0;

  std::unordered_map<const DefinitionCard*, BuiltModel> sharedModels;
  std::map<std::string, BuiltModel, std::less<>> generatedModels;
  // By kind and name; found without making a string of the name.
  struct KindAndName {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return std::pair<DeviceKind, std::string_view>(a.first, a.second) <
             std::pair<DeviceKind, std::string_view>(b.first, b.second);
    }
  };
  std::map<std::pair<DeviceKind, std::string>, ModelId, KindAndName> defaultModels;
  // The default model that each kind used last: the cards of a kind mostly share one.
  std::array<const decltype(defaultModels)::value_type*, kDeviceKindCount> lastDefaultModels{};
  // The names that the top level's cards last gave where a model may stand, with their models, or none for a name
  // that names no model (a node, mostly). A name means the same for the whole build, unless models are generated,
  // which come first; a binned model depends on the element, and is not kept.
  struct NamedModel {
    std::string name;
    std::optional<BuiltModel> model;
  };
  std::array<NamedModel, 8> recentTopModels;
  int nextRecentTopModel = 0;
  NameTable callNames;
  std::unordered_set<const DeckCard*> ignoredCards;
  long long expandedCards = 0;

  // Ends the run when this program does not have the kind.
  const DeviceKindDesc& Describe(DeviceKind kind) const;
  // The last value that an .options card gives.
  std::optional<double> Option(std::string_view name) const;

  // Every card asks for its kind's description; the builder is asked once. Kept by Describe.
  mutable std::array<const DeviceKindDesc*, kDeviceKindCount> descriptions{};
  mutable const CircuitBuilder* describedBy = nullptr;
};

}  // namespace orvane
