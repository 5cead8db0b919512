// Lets a line stand in for itself with ordinary elements, whose names begin with the line's name and "#".
#pragma once

#include <initializer_list>
#include <string_view>

#include "engine/core/device.h"

namespace orvane::ORVANE_PRECISION {

// For a `prepare` operation, so that the elements are set up with the others of their kinds.
class LumpedNetwork {
 public:
  struct Param {
    std::string_view name;
    Real value;
  };

  LumpedNetwork(SimCircuit& circuit, const DeviceInstance& line) : circuit_(circuit), line_(line) {}

  Equation AddNode(std::string_view suffix) { return circuit_.unknowns.MakeInternalNode(line_, suffix); }
  ModelId AddModel(DeviceKind kind, std::string_view suffix, std::initializer_list<Param> params = {});
  void AddElement(ModelId model, std::string_view suffix, Equation a, Equation b, Param param);

 private:
  std::string FullName(std::string_view suffix) const { return Format("%s#%s", line_.name, suffix); }

  SimCircuit& circuit_;
  const DeviceInstance& line_;
};

}  // namespace orvane::ORVANE_PRECISION
