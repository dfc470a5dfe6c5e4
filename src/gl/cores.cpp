// The cores this process may run on (Linux): those of its CPU affinity, so
// that a program pinned with taskset decodes with as many threads as it has
// cores. Windows has its own (src/windows/cores.cpp).

#include "gl/texture.h"

#include <algorithm>
#include <sched.h>
#include <thread>

unsigned availableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}
