// The cores this process may run on (Windows): those of its affinity mask,
// so that a program started on fewer cores decodes with as many threads as
// it has. Linux has its own (src/gl/cores.cpp).

#include "gl/texture.h"

#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

unsigned availableCores() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return unsigned(std::bitset<sizeof(DWORD_PTR) * 8>(process).count());
    return std::max(1u, std::thread::hardware_concurrency());
}
