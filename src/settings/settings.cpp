#include "settings/settings.h"

#include <sched.h>

#include <algorithm>

namespace orvane {

int ProcessorCount() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return std::clamp(CPU_COUNT(&allowed), 1, kMaxSolverThreads);
}

Settings& LiveSettings() {
  static Settings settings;
  return settings;
}

}  // namespace orvane
