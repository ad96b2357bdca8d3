// SPDX-License-Identifier: Apache-2.0
#include "system/Cores.h"

#include <thread>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

namespace varnel {

unsigned usableCores()
{
    unsigned cores = 0;
#if defined(_WIN32)
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) {
        for (; process != 0; process &= process - 1)
            ++cores;
    }
#elif defined(__linux__)
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    if (cores == 0)
        cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
}

} // namespace varnel
