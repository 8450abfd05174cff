/*
 * Serves millisecond ticks and the nanosecond counter from one monotonic clock, and turns priority
 * and affinity requests into Linux per-thread settings. An installed tick source replaces PlTickMs
 * only; PlCounter and PlSleepMs keep using the system's clock. Priorities pass through a pair of
 * mappings to nice values and back.
 */
#include "platform/time.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>

namespace {

uint32_t (*g_tickSource)() = nullptr;

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Thread priorities map onto nice values of the calling thread: higher priority, lower nice.
int NiceForPriority(int priority) {
    // The ends go to the extremes of the nice range. Between them one priority step is five nice
    // levels, so 2 gives -10 and -2 gives 10.
    if (priority >= PL_THREAD_PRIORITY_TIME_CRITICAL) return -20;
    if (priority <= PL_THREAD_PRIORITY_IDLE) return 19;
    return -5 * priority;
}

int PriorityForNice(int nice) {
    if (nice <= -20) return PL_THREAD_PRIORITY_TIME_CRITICAL;
    if (nice >= 19) return PL_THREAD_PRIORITY_IDLE;
    // Integer division rounds toward zero, so a nice value of -7 set elsewhere reads as priority
    // 1.
    return -nice / 5;
}

pid_t ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

}  // namespace

uint32_t PlTickMs() {
    if (g_tickSource) return g_tickSource();
    return static_cast<uint32_t>(MonotonicNs() / 1000000);
}

void PlSetTickSource(uint32_t (*source)()) { g_tickSource = source; }

int64_t PlCounter() { return MonotonicNs(); }

int64_t PlCounterFrequency() { return 1000000000; }

void PlSleepMs(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // An interrupted nanosleep leaves the unslept time in ts, so the loop sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int PlGetThreadPriority() {
    // A nice value of -1 is valid, so only errno, cleared beforehand, tells a failure from a
    // result.
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()));
    if (errno != 0) return PL_THREAD_PRIORITY_NORMAL;
    return PriorityForNice(nice);
}

bool PlSetThreadPriority(int priority) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()), NiceForPriority(priority)) == 0;
}

uint64_t PlSetThreadAffinity(uint64_t mask) {
    cpu_set_t previous;
    CPU_ZERO(&previous);
    if (pthread_getaffinity_np(pthread_self(), sizeof previous, &previous) != 0) return 0;
    uint64_t previousMask = 0;
    for (int i = 0; i < 64; ++i)
        if (CPU_ISSET(i, &previous)) previousMask |= uint64_t{1} << i;
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (int i = 0; i < 64; ++i)
        if (mask & (uint64_t{1} << i)) CPU_SET(i, &wanted);
    if (pthread_setaffinity_np(pthread_self(), sizeof wanted, &wanted) != 0) return 0;
    return previousMask;
}
