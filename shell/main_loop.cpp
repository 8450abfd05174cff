/*
 * Empties the message queue for one loop pass and advances the millisecond clock that gives the
 * pass its duration.
 */
#include "shell/main_loop.h"

#include "platform/time.h"

bool DrainMessageQueue(const MessageFilters* filters) {
    PlMessage msg;
    while (PlPeekMessage(&msg)) {
        // Tested ahead of the filters, so neither of them can take the quit message and keep the
        // loop running.
        if (msg.message == WM_APP_QUIT) return false;
        if (filters) {
            if (filters->dialog && filters->dialog(msg, filters->context)) continue;
            if (filters->accelerator && filters->accelerator(msg, filters->context)) continue;
        }
        PlTranslateMessage(msg);
        PlDispatchMessage(msg);
    }
    return true;
}

void AdvanceLoopClock(uint32_t* prevTick, uint32_t* curTick, float* frameMs) {
    *prevTick = *curTick;
    *curTick = PlTickMs();
    *frameMs = static_cast<float>(static_cast<uint32_t>(*curTick - *prevTick));
}
