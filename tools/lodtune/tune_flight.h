// The cameras of a flight, as lodtune replays it, and the frames it samples.
//
// Contract:
//  - TuneReadFlight reads a demo file and returns, for every time stamp that carries
//    camera values (DATA 0..4 lines), the five values in force from then on (a value a
//    line does not set carries over; before its first line a value is 0). Other lines
//    (keys, commands, the intro) are skipped: the replay sets its switches itself. Times
//    are the file's own, which restart after an intro's REST line as the player's clock
//    does. Fails (1, error text naming the file) when the file cannot be read or holds no
//    camera. Allocation: the returned list.
//  - TuneSampleFrames: the indices of every `stride`-th camera (counting from the first)
//    whose time is at least `firstMs`; empty when stride is below 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error_text.h"

struct TuneCamera {
    uint32_t timeMs;
    float values[5];  // pitch, yaw, x, y, z: the demo's DATA 0..4
};

using TuneError = ErrorText<512>;

int TuneReadFlight(const char* path, std::vector<TuneCamera>& cameras, TuneError& error);
std::vector<size_t> TuneSampleFrames(const std::vector<TuneCamera>& cameras, int stride, uint32_t firstMs);
