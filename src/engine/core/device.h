// Everything that the source of a device kind needs. docs/architecture.md says how to add one.
#pragma once

#include "engine/core/device_type.h"
#include "engine/core/noise_record.h"
#include "engine/core/sim_circuit.h"
#include "engine/core/stamps.h"
#include "engine/core/truncation.h"
