/*
 * Builds the description of a plot: its kind and options, and the variables that name the entries
 * of each point's vector. Circuit solutions are indexed by equation, other results by their place
 * in a list of names.
 */
#include "engine/analyses/plot.h"

namespace orvane::ORVANE_PRECISION {

PlotRequest MakePlotRequest(const SimCircuit& circuit, PlotKind kind) {
  return {.kind = kind, .options = circuit.options, .step = circuit.run.step};
}

std::vector<SolutionVariable> CircuitVariables(const SimCircuit& circuit) {
  std::vector<SolutionVariable> variables;
  variables.reserve(circuit.unknowns.size());
  // Equation 0 gets no variable, so equation n lies at n - 1, as the marking of protected nodes
  // below assumes.
  for (Equation unknown = 1; unknown < circuit.unknowns.size(); ++unknown) {
    variables.push_back({circuit.unknowns.Name(unknown), unknown});
  }
  for (Equation node : circuit.netlist.protectedNodes) {
    if (node != kGround) variables[node - 1].hidden = true;
  }
  for (const auto& [alias, name] : circuit.netlist.nodeAliases) {
    // An alias shares the equation of its node; one whose node is not found is left out.
    if (const std::optional<Equation> node = circuit.unknowns.Find(name)) variables.push_back({alias, *node});
  }
  return variables;
}

void AppendVariables(PlotRequest& request, const std::vector<std::string>& names, int firstIndex) {
  for (const std::string& name : names) request.variables.push_back({name, firstIndex++});
}

}  // namespace orvane::ORVANE_PRECISION
