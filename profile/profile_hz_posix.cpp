// The time-stamp counter's rate on Linux: the thread pinned to processor 0 and raised for a
// 100 ms sleep timed by the monotonic clock.
#include "profile/profile.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

int64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Raises the calling thread as far as this process may: real-time FIFO at its
// top priority when permitted, else the lowest nice value the limits allow.
// Remembers what it changed so that restore() puts exactly that back.
struct PriorityBoost {
    bool schedChanged = false;
    int oldPolicy = 0;
    sched_param oldParam{};
    bool niceChanged = false;
    int oldNice = 0;
    pid_t tid = 0;

    void raise() {
        pthread_t self = pthread_self();
        if (pthread_getschedparam(self, &oldPolicy, &oldParam) == 0) {
            sched_param p{};
            p.sched_priority = sched_get_priority_max(SCHED_FIFO);
            if (pthread_setschedparam(self, SCHED_FIFO, &p) == 0) {
                schedChanged = true;
                return;
            }
        }
        tid = static_cast<pid_t>(syscall(SYS_gettid));
        errno = 0;
        int cur = getpriority(PRIO_PROCESS, tid);
        if (cur == -1 && errno != 0) return;
        // RLIMIT_NICE bounds how low an unprivileged thread may go: nice >= 20 - limit.
        rlimit lim{};
        int target = cur;
        if (getrlimit(RLIMIT_NICE, &lim) == 0) {
            int floorNice = 20 - static_cast<int>(lim.rlim_cur == RLIM_INFINITY ? 40 : lim.rlim_cur);
            if (floorNice < -20) floorNice = -20;
            if (floorNice < cur) target = floorNice;
        }
        if (target < cur && setpriority(PRIO_PROCESS, tid, target) == 0) {
            oldNice = cur;
            niceChanged = true;
        }
    }

    void restore() {
        if (schedChanged) pthread_setschedparam(pthread_self(), oldPolicy, &oldParam);
        if (niceChanged) setpriority(PRIO_PROCESS, tid, oldNice);
    }
};

}  // namespace

long double MeasureCpuHz() {
    cpu_set_t oldMask;
    CPU_ZERO(&oldMask);
    const bool haveMask = sched_getaffinity(0, sizeof(oldMask), &oldMask) == 0;
    if (haveMask) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    PriorityBoost boost;
    boost.raise();

    const int64_t q0 = monotonicNs();
    const int64_t t0 = ProfileReadTicks();
    timespec sleepFor{0, 100 * 1000 * 1000};
    while (nanosleep(&sleepFor, &sleepFor) != 0 && errno == EINTR) {
    }
    const int64_t t1 = ProfileReadTicks();
    const int64_t q1 = monotonicNs();
    const long double f = 1e9L;  // the monotonic clock counts nanoseconds

    boost.restore();
    if (haveMask) sched_setaffinity(0, sizeof(oldMask), &oldMask);

    return static_cast<long double>(t1 - t0) * f / static_cast<long double>(q1 - q0);
}
