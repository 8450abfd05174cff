// The queue half of one main-loop pass, and the loop's clock.
//
// DrainMessageQueue takes every queued message without waiting. WM_APP_QUIT makes it
// return false at once, leaving any later messages queued. Every other message is first
// offered to the filters (the control panel's dialog handling, then the accelerator
// table), and when neither takes it, translated (key-down -> WM_CHAR) and dispatched to
// its window's procedure. Returns true once the queue is empty.
#pragma once

#include "platform/window.h"

#include <cstdint>

struct MessageFilters {
    // True when the message was taken and must not be dispatched.
    bool (*dialog)(const PlMessage& message, void* context) = nullptr;
    bool (*accelerator)(const PlMessage& message, void* context) = nullptr;
    void* context = nullptr;
};

bool DrainMessageQueue(const MessageFilters* filters);

// prev = cur; cur = the millisecond tick; frameMs = cur - prev as an unsigned 32-bit
// difference (so a wrapping tick still gives the small positive time of the pass).
void AdvanceLoopClock(uint32_t* prevTick, uint32_t* curTick, float* frameMs);
