// One tank of the sliding-window build's field, and the list that holds the field.
//
// The record holds position and λ, which the shared tank update (scene/tanks.h)
// owns, plus the window-transition state that the level-of-detail step keeps per
// tank. TankTemplate and PrepareTankCopy are the only places that know the
// record's start state; the field's creation takes them as arguments.
#pragma once

#include <cstdint>

#include "core/pooled_list.h"
#include "lod/swpm/swpm_mesh.h"

struct TankInstance {
    WindowRecordRef fineRecord;    // finer end of the current window transition
    WindowRecordRef coarseRecord;  // coarser end of the current window transition
    float x;                       // ground position, world units
    float y;                       // ground position; the field drifts along -y
    float morph;                   // position in the transition (1 fine, 0 coarse)
    float morphRate;               // change of morph per millisecond; sign = direction
    float lod;                     // λ in [0, 1], written by UpdateTanks
    int32_t fromIndex;             // record index the transition starts from
    int32_t toIndex;               // record index the transition ends at
    int32_t baseFirst;             // first index of the base pass's range
    int32_t baseCount;             // index count of that range
};

// Start state of a new tank apart from its position: everything zero, a morph
// above 1 so that the first frame chooses a window, full detail.
inline TankInstance TankTemplate() {
    TankInstance t{};
    t.fineRecord = WindowRecordRef{nullptr, nullptr};
    t.coarseRecord = WindowRecordRef{nullptr, nullptr};
    t.morph = 1.01f;
    t.lod = 1.0f;
    return t;
}

// Set on the template just before each copy is appended.
inline void PrepareTankCopy(TankInstance* t) { t->morphRate = 0.0025f; }

using TankList = PooledList<TankInstance, TANKS_PER_BLOCK>;
