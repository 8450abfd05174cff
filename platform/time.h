// Clocks and the thread's scheduling.
//
// PlTickMs is a millisecond tick from the monotonic clock, truncated to 32 bits: it wraps
// about every 49.7 days, so differences must be taken in unsigned 32-bit arithmetic.
// Tests may replace its source with PlSetTickSource. The high-resolution counter is the
// monotonic clock in nanoseconds (on Windows the tick and the counter are the performance
// counter, whose rate PlCounterFrequency gives). Priority and affinity changes can fail for lack of
// rights; the calls then report it and change nothing.
#pragma once

#include <cstdint>

uint32_t PlTickMs();
// Replaces the tick source (null restores the monotonic clock).
void PlSetTickSource(uint32_t (*source)());

int64_t PlCounter();
int64_t PlCounterFrequency();  // counts per second
void PlSleepMs(uint32_t ms);

enum {
    PL_THREAD_PRIORITY_IDLE = -15,
    PL_THREAD_PRIORITY_LOWEST = -2,
    PL_THREAD_PRIORITY_NORMAL = 0,
    PL_THREAD_PRIORITY_HIGHEST = 2,
    PL_THREAD_PRIORITY_TIME_CRITICAL = 15,
};
int PlGetThreadPriority();
bool PlSetThreadPriority(int priority);
// Restricts the calling thread to the processors in mask (bit n = processor n) and
// returns the previous mask, or 0 when the change failed.
uint64_t PlSetThreadAffinity(uint64_t mask);
