// The frame's once-per-second figures.
#include "app/frame_stats.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Figures {
    float triangles, draws, fps;
};

Figures Update(float intervalMs, double indices, int32_t draws, float fps) {
    Figures f{-1, -1, -1};
    double accumulator = indices;
    int32_t counter = draws;
    UpdateFrameStatistics(intervalMs, fps, f.triangles, f.draws, f.fps, accumulator, counter);
    EXPECT_EQ(accumulator, 0.0);
    EXPECT_EQ(counter, 0);
    return f;
}

TEST(FrameStatistics, RatesAreCountsOverTheIntervalAndCountsAreCleared) {
    // 3000 triangles (9000 indices) and 700 draw calls.
    const Figures second = Update(1000.0f, 9000.0, 700, 12.5f);
    EXPECT_FLOAT_EQ(second.triangles, 3000.0f);
    EXPECT_FLOAT_EQ(second.draws, 700.0f);
    EXPECT_FLOAT_EQ(second.fps, 12.5f);

    // After a stall: the same counts over two seconds give half the rates.
    const Figures stalled = Update(2000.0f, 9000.0, 700, 3.0f);
    EXPECT_FLOAT_EQ(stalled.triangles, second.triangles / 2);
    EXPECT_FLOAT_EQ(stalled.draws, second.draws / 2);
    EXPECT_FLOAT_EQ(stalled.fps, 3.0f);

    // Nothing drawn gives zero rates.
    const Figures empty = Update(1000.0f, 0.0, 0, 0.0f);
    EXPECT_EQ(empty.triangles, 0.0f);
    EXPECT_EQ(empty.draws, 0.0f);
}

}  // namespace
