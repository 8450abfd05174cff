// The once-per-second figures of the frame.
//
// Contract:
//  - UpdateFrameStatistics turns the counts gathered since the last update into rates
//    over intervalMs milliseconds: triangles per second (indices / 3), draw calls per
//    second, and the frame rate shown, then clears the counts. The rate factor
//    1000 / interval is single precision.
#pragma once

#include <cstdint>

inline void UpdateFrameStatistics(float intervalMs, float fps, float& trianglesPerSecond, float& drawsPerSecond,
                                  float& shownFps, double& indexAccumulator, int32_t& drawCounter) {
    const float f = 1000.0f / intervalMs;
    shownFps = fps;
    trianglesPerSecond = static_cast<float>(indexAccumulator / 3 * f);
    indexAccumulator = 0;
    drawsPerSecond = f * static_cast<float>(drawCounter);
    drawCounter = 0;
}
