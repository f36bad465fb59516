// How many processors this process may run on: its affinity (fewer than the
// machine has when it is pinned to some, as taskset does), so that work split
// over threads never starts more of them than can run at once. Plain C++, for
// the libraries as well as the programs.
#pragma once

#include <algorithm>
#include <sched.h>
#include <thread>

namespace platform {

inline int usableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return CPU_COUNT(&set);
    }
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace platform
