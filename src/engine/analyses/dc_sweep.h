// The DC sweep of up to three sources, parameters or the temperature.
#pragma once

#include "engine/analyses/built_circuit.h"
#include "engine/output/run_output.h"

namespace orvane::ORVANE_PRECISION {

void RunDcSweep(BuiltCircuit& built, const DcJob& job, RunOutput& output);

}  // namespace orvane::ORVANE_PRECISION
