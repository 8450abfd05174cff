// Clocks and the thread's scheduling on Windows: the system tick, the performance counter,
// and the thread priority and affinity of the kernel (the priority numbers are the system's).
#include "platform/time.h"

#include <windows.h>

namespace {

uint32_t (*g_tickSource)() = nullptr;

}  // namespace

uint32_t PlTickMs() {
    if (g_tickSource) return g_tickSource();
    return static_cast<uint32_t>(GetTickCount());
}

void PlSetTickSource(uint32_t (*source)()) { g_tickSource = source; }

int64_t PlCounter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<int64_t>(now.QuadPart);
}

int64_t PlCounterFrequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<int64_t>(frequency.QuadPart);
}

void PlSleepMs(uint32_t ms) { Sleep(ms); }

int PlGetThreadPriority() {
    const int priority = GetThreadPriority(GetCurrentThread());
    return priority == THREAD_PRIORITY_ERROR_RETURN ? PL_THREAD_PRIORITY_NORMAL : priority;
}

bool PlSetThreadPriority(int priority) { return SetThreadPriority(GetCurrentThread(), priority) != 0; }

uint64_t PlSetThreadAffinity(uint64_t mask) {
    return static_cast<uint64_t>(SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask)));
}
