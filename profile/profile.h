// Frame profiler: seven process-wide tick counters, the counter rate, the
// processor name and the closing report.
//
// Contract:
//  - ProfileStart/ProfileStop bracket a phase: start = now; accumulated += now - start.
//    Ticks come from the x86 time-stamp counter; on other processors from the
//    monotonic clock in nanoseconds. Written by the one program thread only.
//  - MeasureCpuHz() pins the thread to CPU 0 and raises its priority (as far as
//    an unprivileged process may) for a 100 ms sleep, restores both, and returns
//    ticks per second.
//  - GetCpuName() names the processor from its CPUID vendor and signature
//    (CpuNameFromId is the pure table), else returns the 12-character vendor. A
//    family-15 signature with a non-zero extended family (bits 20-27: the processors
//    after the ones the table names, such as AMD family 26) is named by the
//    processor's own brand string (CPUID 0x80000002-0x80000004) instead, or by the
//    vendor when there is none.
//  - FormatProfileReport() writes the report text (CR LF line ends) for given
//    values; a zero total prints 0 for every share. PrintProfileReport()
//    measures and writes it to standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <time.h>
#endif

struct ProfileCounter {
    int64_t accumulated;
    int64_t start;
};

extern ProfileCounter g_profTotal;
extern ProfileCounter g_profSetupMorph;
extern ProfileCounter g_profSetupBase;
extern ProfileCounter g_profRenderMorph;
extern ProfileCounter g_profRenderBase;
extern ProfileCounter g_profUpdateTanks;
extern ProfileCounter g_profSwapBuffers;

inline int64_t ProfileReadTicks() {
#if defined(__x86_64__) || defined(__i386__)
    return static_cast<int64_t>(__rdtsc());
#else
    // No time-stamp counter instruction here: the monotonic clock in nanoseconds
    // stands in, so MeasureCpuHz() reports about 1e9.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
#endif
}

inline void ProfileStart(ProfileCounter& c) { c.start = ProfileReadTicks(); }
inline void ProfileStop(ProfileCounter& c) { c.accumulated += ProfileReadTicks() - c.start; }

// Ticks per second of ProfileReadTicks(), measured over a 100 ms sleep.
long double MeasureCpuHz();

// Name from the table for a 12-character vendor identification (NUL-terminated)
// and a CPUID leaf-1 signature; returns `vendor` itself when no row matches. A
// family-15 signature with a non-zero extended family gives `brand` (the brand
// string, spaces trimmed) when it is not empty, else `vendor`.
const char* CpuNameFromId(const char* vendor, uint32_t signature, const char* brand = nullptr);

// The processor's brand string (CPUID 0x80000002-0x80000004) without its leading and
// trailing spaces, in a process-wide 49-byte buffer; empty when the processor has none.
const char* GetCpuBrand();

// Processor name: a constant, or the vendor identification in a process-wide
// 13-byte buffer, or the brand string in a process-wide 49-byte buffer.
const char* GetCpuName();

// Accumulated ticks in report order.
enum ProfileSlot {
    PROFILE_TOTAL,
    PROFILE_SETUP_MORPH,
    PROFILE_SETUP_BASE,
    PROFILE_RENDER_MORPH,
    PROFILE_RENDER_BASE,
    PROFILE_UPDATE_TANKS,
    PROFILE_SWAP_BUFFERS,
    PROFILE_SLOT_COUNT
};

// The report for the given name, rate and accumulated ticks (ProfileSlot order).
std::string FormatProfileReport(const char* cpuName, long double hz, const int64_t accumulated[PROFILE_SLOT_COUNT]);

// Measures the rate, names the processor and writes the report of the seven
// counters to standard output.
void PrintProfileReport();
