#include "engine/run_simulation.h"
