/*
 * Writes the circuit's current solution as text, one .nodeset line per node voltage, and raises a
 * fatal error if the file can't be saved.
 */
#include "engine/analyses/bias_file.h"

#include "engine/analyses/plot.h"
#include "foundation/files.h"

namespace orvane::ORVANE_PRECISION {

void WriteBiasFile(const SimCircuit& circuit, const SaveBiasJob& job) {
  std::string text = Format("* The bias point of: %s\n", circuit.netlist.title);
  for (const auto& [name, node, hidden] : CircuitVariables(circuit)) {
    const bool isInternal = name.find('#') != name.npos;
    // Branch unknowns are currents, not voltages; names with '#' are written only if the job asks.
    if (hidden || node == kGround || circuit.unknowns.IsBranch(node) || (isInternal && !job.internal)) continue;
    AppendFormat(text, ".nodeset V(%s)=%.15g\n", name, circuit.solution[node]);
  }
  if (const Status saved = SaveTextFile(job.path, text); !saved) FatalError(".savebias: %s", saved.Message());
}

}  // namespace orvane::ORVANE_PRECISION
