// Everything that a netlist says beside its elements and models. Names are in lower case, and complete.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/netlist/circuit_builder.h"
#include "engine/netlist/jobs.h"

namespace orvane {

// One word of an .options card. The reader knows no option's name.
struct OptionSetting {
  std::string name;
  std::string text;             // after "=", as written; empty for a bare name
  std::optional<double> value;  // when the text is a number or an {expression}
};

// One entry of an .ic or .nodeset card.
struct InitialValue {
  OutputProbe probe;
  double value = 0;
};

// A card that is left to the output stage or to the post-processing.
struct ControlCard {
  std::string text;      // lower case, with a single "." in front
  std::string original;  // the same in its own letter case, for file names
};

struct ParameterValue {
  std::string name;
  double value = 0;
};

inline constexpr int kNoPort = -1;

struct SubcircuitPort {
  std::string name;  // as the .subckt card has it
  int node = kGroundNode;
  int outerPort = kNoPort;  // the port of the enclosing call that this one is wired to
};

struct SubcircuitCall {
  std::string name;   // "x1", "x1:x2"
  int firstPort = 0;  // in Netlist::ports
  int portCount = 0;
  bool hidden = false;  // The call is a card of an enciphered library.
};

// A device terminal wired straight to a port. Its current also flows through that port's chain of outer ports.
struct PortTerminal {
  int port;
  InstanceId instance;
  int terminal;  // from 0
};

struct Netlist {
  std::string title;
  // In netlist order, so that the last one holds. A single .temp value, and a stepped temperature, come as "temp".
  std::vector<OptionSetting> options;

  // Never empty: one analysis, with an OpJob before it when the netlist has ".op" beside it.
  std::vector<AnalysisJob> jobs;
  std::optional<NetworkJob> network;
  std::optional<SaveBiasJob> saveBias;
  std::vector<InitialValue> initialConditions;
  std::vector<InitialValue> nodesets;  // with those of .loadbias

  // .save, .probe, .print, .plot, .wave, .four and .meas in netlist order. Only .meas keeps its {expressions}.
  std::vector<ControlCard> controlCards;
  std::vector<std::string> definitionCards;  // the top level's .param and .func cards
  std::vector<ParameterValue> parameters;    // the top level's values in this build
  bool backAnnotate = false;                 // there is a .backanno card
  bool parametersReadTemp = false;           // so they do not follow a ".dc temp" sweep

  std::vector<SubcircuitCall> calls;  // a call comes before those inside it
  std::vector<SubcircuitPort> ports;
  std::vector<PortTerminal> portTerminals;

  std::vector<std::pair<std::string, std::string>> nodeAliases;  // second name, node
  std::vector<std::string> shortedElements;                      // left out: all their terminals are one node
  std::vector<InstanceId> protectedInstances;                    // from enciphered libraries: not to be saved
  std::vector<int> protectedNodes;
  std::vector<ModelId> protectedModels;
};

}  // namespace orvane
