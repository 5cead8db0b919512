// The file of a .savebias card: the node voltages as .nodeset lines, for .loadbias to read.
#pragma once

#include "engine/core/sim_circuit.h"

namespace orvane::ORVANE_PRECISION {

void WriteBiasFile(const SimCircuit& circuit, const SaveBiasJob& job);

}  // namespace orvane::ORVANE_PRECISION
