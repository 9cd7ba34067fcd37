/*
 * Counts the processors that the calling thread's affinity mask allows.
 */
#include "platform/uo_processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace flumo {

int uf_machinethreads() {
    cpu_set_t lo_set;
    CPU_ZERO(&lo_set);
    if (::sched_getaffinity(0, sizeof lo_set, &lo_set) == 0 && CPU_COUNT(&lo_set) > 0) {
        return CPU_COUNT(&lo_set);
    }
    // hardware_concurrency may return 0 for unknown, hence the floor of 1.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace flumo
