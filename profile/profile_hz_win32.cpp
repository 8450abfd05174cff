// The time-stamp counter's rate on Windows: the thread pinned to processor 0 and raised to
// time-critical priority for a 100 ms sleep timed by the performance counter.
#include "profile/profile.h"

#include <windows.h>

long double MeasureCpuHz() {
    HANDLE thread = GetCurrentThread();
    const DWORD_PTR oldMask = SetThreadAffinityMask(thread, 1);
    const int oldPriority = GetThreadPriority(thread);
    const bool raised = SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL) != 0;

    LARGE_INTEGER frequency, q0, q1;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&q0);
    const int64_t t0 = ProfileReadTicks();
    Sleep(100);
    const int64_t t1 = ProfileReadTicks();
    QueryPerformanceCounter(&q1);

    if (raised) SetThreadPriority(thread, oldPriority);
    if (oldMask != 0) SetThreadAffinityMask(thread, oldMask);

    return static_cast<long double>(t1 - t0) * static_cast<long double>(frequency.QuadPart) /
           static_cast<long double>(q1.QuadPart - q0.QuadPart);
}
