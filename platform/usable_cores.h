// How many processor cores this process may run on: those its affinity
// allows (taskset, a cpuset, a job object), not all the machine has.
#pragma once

namespace platform {

// At least 1.
unsigned usable_cores();

}  // namespace platform
