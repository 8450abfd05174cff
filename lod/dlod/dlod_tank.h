// One tank of the discrete-level build's field, and the list that holds the field.
//
// The record holds position and λ, which the shared tank update (scene/tanks.h) owns,
// plus the level the passes chose this frame and the range the base pass draws.
// TankTemplate and PrepareTankCopy are the only places that know the record's start
// state; the field's creation takes them as arguments.
#pragma once

#include <cstdint>

#include "core/pooled_list.h"
#include "lod/format/dlod_format.h"

struct TankInstance {
    const DlodLevel* level;  // chosen this frame; null at creation
    float x;                 // ground position, world units
    float y;                 // ground position; the field drifts along -y
    float lod;               // λ in [0, 1], written by UpdateTanks
    int32_t baseFirst;       // first index of the base pass's range
    int32_t baseCount;       // index count of that range
};

// Every field 0 but the position: λ stays 0 until the first tank update.
inline TankInstance TankTemplate() { return TankInstance{nullptr, 0.0f, 0.0f, 0.0f, 0, 0}; }

// Nothing changes between two copies.
inline void PrepareTankCopy(TankInstance*) {}

using TankList = PooledList<TankInstance, TANKS_PER_BLOCK>;
