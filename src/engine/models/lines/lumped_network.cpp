/*
 * Adds models and two-terminal elements to the circuit on a line's behalf, and sets their
 * parameters by name. AddModel must run first, since AddElement makes its element from the id that
 * it returns.
 */
#include "engine/models/lines/lumped_network.h"

namespace orvane::ORVANE_PRECISION {

ModelId LumpedNetwork::AddModel(DeviceKind kind, std::string_view suffix, std::initializer_list<Param> params) {
  const ModelId model = circuit_.devices.AddModel(kind, FullName(suffix));
  const std::span<const ParamDesc> rows = circuit_.devices.Describe(kind)->modelParams;
  for (const auto& [name, value] : params) {
    // The device set takes a model parameter by its position in the kind's table, so the name is
    // turned into a row number.
    const auto row = std::ranges::find(rows, name, &ParamDesc::name);
    circuit_.devices.SetModelParam(model, static_cast<int>(row - rows.begin()), {.real = static_cast<double>(value)});
  }
  return model;
}

void LumpedNetwork::AddElement(ModelId model, std::string_view suffix, Equation a, Equation b, Param param) {
  DeviceSet& devices = circuit_.devices;
  const std::optional<InstanceId> element = devices.AddInstance(model, FullName(suffix), std::array{a, b});
  if (!element)
    FatalError("%s: The name \"%s\" of one of its sections is taken", line_.DisplayName(), FullName(suffix));
  devices.SetInstanceParamByName(*devices.Instances()[*element], param.name, static_cast<double>(param.value));
}

}  // namespace orvane::ORVANE_PRECISION
