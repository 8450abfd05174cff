// The cameras of a recorded flight, for the tools that replay a demo frame by frame at
// cameras of their choosing (the curve tuner, the renderer's limit and popping figures)
// instead of in real time through the player.
//
// Contract:
//  - DemoReadCameras reads a demo file and returns, for every time stamp that carries
//    camera values (DATA 0..4 lines), the five values in force from then on (a value a
//    line does not set carries over; before its first line a value is 0). Other lines
//    (keys, commands, the intro) are skipped: a replay sets its switches itself. Times are
//    the file's own, which restart after an intro's REST line as the player's clock does.
//    A line longer than the read buffer goes on in a piece without a DATA word at its
//    start, and is skipped like any other line.
//  - Fails (1, error text naming the file, *cameras empty) when the file is not a regular
//    file, cannot be read, or holds no camera. GL-free; allocates the returned list.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error_text.h"

struct DemoCamera {
    uint32_t timeMs;
    float values[5];  // pitch, yaw, x, y, z: the demo's DATA 0..4, in the recorder's order
};

constexpr int DEMO_CAMERAS_ERROR_TEXT_SIZE = 512;
using DemoCamerasError = ErrorText<DEMO_CAMERAS_ERROR_TEXT_SIZE>;

int DemoReadCameras(const char* path, std::vector<DemoCamera>* cameras, DemoCamerasError& error);
