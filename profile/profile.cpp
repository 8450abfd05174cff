/*
 * Turns accumulated phase ticks into a text report of processor name, clock rate, run time and
 * each phase's share of the total. PrintProfileReport drives it: it measures the tick rate against
 * the monotonic clock, copies the global counters into slot order, asks CPUID for the name and
 * hands all three to FormatProfileReport. Naming and formatting work purely on their arguments, so
 * they can be exercised with made-up values. The measurement temporarily changes the calling
 * thread's affinity and priority.
 */
#include "profile/profile.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// Static storage starts these at zero, which ProfileStop relies on because it only adds to
// accumulated.
ProfileCounter g_profTotal;
ProfileCounter g_profSetupMorph;
ProfileCounter g_profSetupBase;
ProfileCounter g_profRenderMorph;
ProfileCounter g_profRenderBase;
ProfileCounter g_profUpdateTanks;
ProfileCounter g_profSwapBuffers;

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

    // Tries real-time scheduling first and returns at once if granted; the nice value is touched
    // only as the fallback. Call it once per object, since a second call would overwrite the saved
    // settings.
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
        // A nice value of -1 is legitimate, so it counts as an error only together with errno.
        if (cur == -1 && errno != 0) return;
        // RLIMIT_NICE bounds how low an unprivileged thread may go: nice >= 20 - limit.
        rlimit lim{};
        int target = cur;
        if (getrlimit(RLIMIT_NICE, &lim) == 0) {
            // A limit of 30 allows nice -10, and unlimited counts as 40, which gives -20. A limit
            // of 0 gives 20, which is above any current value and leaves target unchanged.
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
        // The flags matter because oldPolicy and oldParam are filled in even when the switch to
        // FIFO was refused.
        if (schedChanged) pthread_setschedparam(pthread_self(), oldPolicy, &oldParam);
        if (niceChanged) setpriority(PRIO_PROCESS, tid, oldNice);
    }
};

}  // namespace

long double MeasureCpuHz() {
    // The old mask is saved first, and pinning is skipped if it cannot be read, since it could not
    // be put back. Staying on one processor makes both tick readings come from the same counter.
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

    // The clock is read just outside the tick readings at both ends. The raised priority helps
    // keep each pair close together.
    const int64_t q0 = monotonicNs();
    const int64_t t0 = ProfileReadTicks();
    timespec sleepFor{0, 100 * 1000 * 1000};
    // After a signal the remaining time is slept. Overshoot does no harm, because the elapsed time
    // is measured rather than assumed to be 100 ms.
    while (nanosleep(&sleepFor, &sleepFor) != 0 && errno == EINTR) {
    }
    const int64_t t1 = ProfileReadTicks();
    const int64_t q1 = monotonicNs();
    const long double f = 1e9L;  // the monotonic clock counts nanoseconds

    boost.restore();
    if (haveMask) sched_setaffinity(0, sizeof(oldMask), &oldMask);

    // For example, 300,000,000 ticks over 100,000,000 ns give 3e9 ticks per second.
    return static_cast<long double>(t1 - t0) * f / static_cast<long double>(q1 - q0);
}

const char* CpuNameFromId(const char* vendor, uint32_t signature, const char* brand) {
    // Signature 0xF29 splits into family 15 and model 2, with both the extended family and the top
    // nibble zero, so an Intel vendor string yields the Pentium 4 row.
    const uint32_t family = (signature >> 8) & 0xF;
    const uint32_t model = (signature >> 4) & 0xF;
    const bool topNibbleZero = (signature >> 28) == 0;
    // Family 15 plus an extended family is a later processor than the table's family-15
    // rows mean (AMD family 26 is no K8): its brand string names it.
    const uint32_t extendedFamily = (signature >> 20) & 0xFF;
    // Signature 0x00A20F10 has family 15 and extended family 10, so it leaves here with the brand
    // string.
    if (family == 15 && extendedFamily != 0) return brand && *brand ? brand : vendor;
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        switch (family) {
        case 5: return "Intel P5";
        case 6: return "Intel P6";
        case 7: return "Intel Itanium";
        case 15:
            if (topNibbleZero) return "Intel Pentium 4";
            break;
        default: break;
        }
    } else if (std::strcmp(vendor, "AuthenticAMD") == 0) {
        switch (family) {
        case 5:
            if (model <= 3) return "AMD K5";
            if ((model >= 4 && model <= 9) || model == 13) return "AMD K6";
            break;
        case 6: return "AMD K7";
        case 15:
            if (topNibbleZero) return "AMD K8";
            break;
        default: break;
        }
    }
    // Reached by unknown vendors and by families or models without a row. The result may be the
    // caller's own vendor or brand pointer, so those buffers must outlive its use.
    return vendor;
}

const char* GetCpuBrand() {
#if defined(__x86_64__) || defined(__i386__)
    static char brand[49];
    // Cleared on each call, so the early return below yields an empty string.
    brand[0] = '\0';
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The first query returns the highest extended leaf in a; all three brand leaves must exist
    // before they are read.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) == 0 || a < 0x80000004u) return brand;
    // Three leaves of 16 bytes fill 48; the zeroed 49th byte guarantees a terminator for strlen.
    char raw[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        __cpuid(0x80000002u + leaf, a, b, c, d);
        const unsigned regs[4] = {a, b, c, d};
        std::memcpy(raw + 16 * leaf, regs, 16);
    }
    const char* p = raw;
    while (*p == ' ') ++p;
    size_t n = std::strlen(p);
    while (n > 0 && p[n - 1] == ' ') --n;
    // The trimmed text is at most 48 bytes, so the terminator fits. A text of spaces alone ends up
    // empty.
    std::memcpy(brand, p, n);
    brand[n] = '\0';
    return brand;
#else
    static const char none[1] = "";
    return none;
#endif
}

const char* GetCpuName() {
    static char vendor[13];
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    // Leaf 0 spreads the vendor text over EBX, EDX and ECX in that order, so the copies must not
    // follow the register names alphabetically.
    std::memcpy(vendor + 0, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = '\0';
    uint32_t signature = 0;
    // Here a still holds the highest basic leaf. Without leaf 1 the signature stays 0, which
    // matches no family and yields the vendor text.
    if (a >= 1) {
        __cpuid(1, a, b, c, d);
        signature = a;
    }
    return CpuNameFromId(vendor, signature, GetCpuBrand());
#else
    // No CPUID on this processor family; the table does not apply.
    std::snprintf(vendor, sizeof(vendor), "%s", "unknown");
    return vendor;
#endif
}

std::string FormatProfileReport(const char* cpuName, long double hz, const int64_t accumulated[PROFILE_SLOT_COUNT]) {
    const double total = static_cast<double>(accumulated[PROFILE_TOTAL]);
    // With 6e9 ticks at 3e9 per second this gives 2.00 sec; a rate of zero gives 0 instead of
    // dividing.
    const double seconds =
        hz > 0 ? static_cast<double>(static_cast<long double>(accumulated[PROFILE_TOTAL]) / hz) : 0.0;
    // Filled from the slots after PROFILE_TOTAL, so the enum order must match the labels in the
    // format below. A phase of 50 ticks in a total of 200 prints 25.0%. Each share is taken
    // independently, so they need not add up to 100.
    double share[6];
    for (int i = 0; i < 6; ++i)
        share[i] = total != 0 ? static_cast<double>(accumulated[PROFILE_SETUP_MORPH + i]) * 100.0 / total : 0.0;
    char buf[512];
    int n = std::snprintf(buf, sizeof(buf), "%s %.0lfMhz execution time: %.2lf sec\r\n", cpuName,
                          static_cast<double>(hz * 0.000001L), seconds);
    // The return value of snprintf is the untruncated length, so it is capped at the 511
    // characters the buffer can hold; an error gives an empty line.
    std::string out(buf, n > 0 ? static_cast<size_t>(n) < sizeof(buf) ? n : sizeof(buf) - 1 : 0);
    n = std::snprintf(buf, sizeof(buf),
                      "  SetupMorph:\t%.1lf%%\r\n  SetupBase:\t%.1lf%%\r\n  RenderMorph:\t%.1lf%%\r\n"
                      "  RenderBase:\t%.1lf%%\r\n  UpdateTanks:\t%.1lf%%\r\n  SwapBuffers:\t%.1lf%%\r\n",
                      share[0], share[1], share[2], share[3], share[4], share[5]);
    out.append(buf, n > 0 ? static_cast<size_t>(n) < sizeof(buf) ? n : sizeof(buf) - 1 : 0);
    return out;
}

void PrintProfileReport() {
    const long double hz = MeasureCpuHz();
    // The order must follow ProfileSlot. Only accumulated is read, so a phase that was started but
    // not yet stopped does not contribute its current stretch.
    const int64_t acc[PROFILE_SLOT_COUNT] = {g_profTotal.accumulated,      g_profSetupMorph.accumulated,
                                             g_profSetupBase.accumulated,  g_profRenderMorph.accumulated,
                                             g_profRenderBase.accumulated, g_profUpdateTanks.accumulated,
                                             g_profSwapBuffers.accumulated};
    const std::string report = FormatProfileReport(GetCpuName(), hz, acc);
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
}
