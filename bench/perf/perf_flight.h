// The cameras of a recorded flight, for the figure programs of bench/perf.
//
// Contract:
//  - PerfReadFlight reads a demo file and returns, for every time stamp that carries
//    camera values (DATA 0..4 lines), the five values in force from then on (values a
//    line does not set carry over from earlier lines, the start values being those of
//    the first lines). Other lines (keys, commands, the intro) are skipped: the figures
//    set their switches themselves. Times restart where the demo's own clock does (after
//    an intro's REST line), as the player's do. Returns 0, or 1 with a message on stderr
//    when the file cannot be read or holds no camera.
//  - PerfApplyCamera sets the five values on the application in the recorder's order
//    (pitch, yaw, which rebuilds the orientation, then the position).
#pragma once

#include "app/my_app.h"

#include <cstdint>
#include <vector>

struct PerfCamera {
    uint32_t timeMs;
    float values[5];  // pitch, yaw, x, y, z
};

int PerfReadFlight(const char* path, std::vector<PerfCamera>* cameras);
void PerfApplyCamera(CMyApp& app, const PerfCamera& camera);
