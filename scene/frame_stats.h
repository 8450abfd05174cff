// The once-per-second figures of the frame.
//
// Contract:
//  - UpdateFrameStatistics turns the counts gathered since the last update into rates
//    over intervalMs milliseconds: triangles per second (indices / 3), draw calls per
//    second, and the frame rate shown, then clears the counts. The rate factor
//    1000 / interval is single precision.
//  - BuildWireIndices expands triangle indices into line indices, the three edges
//    (i0, i1), (i1, i2), (i2, i0) of each triangle in order: triangle t lands at
//    positions 6t .. 6t + 5.
#pragma once

#include <cstdint>
#include <vector>

inline void UpdateFrameStatistics(float intervalMs, float fps, float& trianglesPerSecond,
                                  float& drawsPerSecond, float& shownFps, double& indexAccumulator,
                                  int32_t& drawCounter) {
  const float f = 1000.0f / intervalMs;
  shownFps = fps;
  trianglesPerSecond = static_cast<float>(indexAccumulator / 3 * f);
  indexAccumulator = 0;
  drawsPerSecond = f * static_cast<float>(drawCounter);
  drawCounter = 0;
}

inline std::vector<uint16_t> BuildWireIndices(const uint16_t* indices, int32_t count) {
  std::vector<uint16_t> lines;
  lines.reserve(static_cast<size_t>(count) * 2);
  for (int32_t t = 0; t + 2 < count; t += 3) {
    const uint16_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    lines.insert(lines.end(), {a, b, b, c, c, a});
  }
  return lines;
}
