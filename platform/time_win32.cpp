// Clocks and the thread's scheduling on Windows: the performance counter for the tick and the
// high-resolution counter, and the thread priority and affinity of the kernel (the priority
// numbers are the system's).
#include "platform/time.h"

#include <windows.h>

namespace {

uint32_t (*g_tickSource)() = nullptr;

}  // namespace

// The millisecond tick is the performance counter in milliseconds, truncated to 32 bits:
// the system tick (GetTickCount) advances in steps of the timer interrupt, often 15.6 ms,
// which a frame clock cannot use.
uint32_t PlTickMs() {
    if (g_tickSource) return g_tickSource();
    const int64_t counter = PlCounter();
    const int64_t frequency = PlCounterFrequency();
    const int64_t ms = counter / frequency * 1000 + counter % frequency * 1000 / frequency;
    return static_cast<uint32_t>(ms);
}

void PlSetTickSource(uint32_t (*source)()) { g_tickSource = source; }

int64_t PlCounter() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<int64_t>(now.QuadPart);
}

int64_t PlCounterFrequency() {
    // Fixed at system start.
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    return frequency;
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
