// Window stepping of one tank over a made-up record list (no GL).
#include "lod/swpm/swpm_lod.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

// Records 0 .. n-1 with window k = [3k, 3k + 300 - 3k) ... any distinct starts do;
// frame starts at the given record indices (record 0 always starts a frame).
struct Records {
    WindowRecordList list;
    explicit Records(int n, std::initializer_list<int> frameStarts = {}) {
        list.reset();
        for (int k = 0; k < n; ++k) {
            WindowRecord r;
            r.start = 6 * k;
            r.count = 600 - 3 * k;
            r.index = k;
            r.frameStart = k == 0;
            for (int f : frameStarts) r.frameStart |= (k == f);
            list.cursor = list.tail;
            list.insertAfterCursor(r);
        }
    }
    ~Records() { list.release(); }
};

TankInstance tankAt(int toIndex, float lod, float morph = -0.01f, float rate = 0.0025f) {
    TankInstance t = TankTemplate();
    PrepareTankCopy(&t);
    t.toIndex = toIndex;
    t.lod = lod;
    t.morph = morph;
    t.morphRate = rate;
    return t;
}

int idx(const WindowRecordRef& r) { return r.node->payload.index; }

TEST(SwpmStep, FullDetailStaysOnRecordZeroWithoutMorphDraw) {
    Records rec(17);
    TankInstance t = TankTemplate();  // morph 1.01, lod 1, toIndex 0
    PrepareTankCopy(&t);
    EXPECT_FALSE(SwpmAdvanceMorph(t, rec.list, 16.0f));
    EXPECT_EQ(idx(t.fineRecord), 0);
    EXPECT_EQ(t.baseFirst, 0);
    EXPECT_EQ(t.baseCount, 600);
    EXPECT_GT(t.morph, 1.0f);  // left outside [0, 1]: the choice runs again next frame
}

TEST(SwpmStep, LargeGapJumpsWithoutMorph) {
    Records rec(17);                     // n1 = 16
    TankInstance t = tankAt(0, 0.125f);  // d = 0.875 > 0.8
    EXPECT_FALSE(SwpmChooseTransition(t, rec.list));
    EXPECT_EQ(t.toIndex, 14);
    EXPECT_EQ(idx(t.fineRecord), 14);
    EXPECT_EQ(t.baseFirst, 6 * 14);
    EXPECT_EQ(t.baseCount, 600 - 3 * 14);
}

TEST(SwpmStep, CoarseningInsideAFrame) {
    Records rec(17);
    TankInstance t = tankAt(3, 0.6875f);  // target trunc(16 * 0.3125) = 5
    ASSERT_TRUE(SwpmAdvanceMorph(t, rec.list, 0.0f));
    EXPECT_EQ(idx(t.fineRecord), 3);
    EXPECT_EQ(idx(t.coarseRecord), 5);
    EXPECT_EQ(t.fromIndex, 3);
    EXPECT_EQ(t.toIndex, 5);
    EXPECT_EQ(t.morph, 1.0f);
    EXPECT_TRUE(std::signbit(t.morphRate));
    // Base pass: [start5, start3 + count3); the morph pass draws [start3, start5).
    EXPECT_EQ(t.baseFirst, 30);
    EXPECT_EQ(t.baseCount, 18 + (600 - 9) - 30);
}

TEST(SwpmStep, RefinementOvershootsByOneThenCoarsens) {
    Records rec(17);
    TankInstance t = tankAt(10, 0.5625f, -0.01f, -0.0025f);  // target 7
    ASSERT_TRUE(SwpmChooseTransition(t, rec.list));
    EXPECT_EQ(idx(t.fineRecord), 6);
    EXPECT_EQ(idx(t.coarseRecord), 10);
    EXPECT_EQ(t.toIndex, 6);
    EXPECT_EQ(t.fromIndex, 10);
    EXPECT_EQ(t.morph, 0.0f);
    EXPECT_FALSE(std::signbit(t.morphRate));

    // 400 ms later the transition is over and the next one coarsens 6 -> 7.
    ASSERT_TRUE(SwpmAdvanceMorph(t, rec.list, 401.0f));
    EXPECT_EQ(idx(t.fineRecord), 6);
    EXPECT_EQ(idx(t.coarseRecord), 7);
    EXPECT_TRUE(std::signbit(t.morphRate));
}

TEST(SwpmStep, TransitionsNeverCrossAFrameStart) {
    Records rec(17, {9});
    // Coarsening from the last record of frame 0 starts at frame 1's first record.
    TankInstance c = tankAt(8, 0.25f);  // target 12
    ASSERT_TRUE(SwpmChooseTransition(c, rec.list));
    EXPECT_EQ(idx(c.fineRecord), 9);
    EXPECT_EQ(idx(c.coarseRecord), 12);
    EXPECT_EQ(c.fromIndex, 9);

    // Refinement from inside frame 1 stops at its first record ...
    TankInstance r = tankAt(12, 0.6875f);  // target 5
    ASSERT_TRUE(SwpmChooseTransition(r, rec.list));
    EXPECT_EQ(idx(r.fineRecord), 9);
    EXPECT_EQ(idx(r.coarseRecord), 12);
    // ... and the next one continues from frame 0's last record, which shows the same surface.
    ASSERT_TRUE(SwpmChooseTransition(r, rec.list));
    EXPECT_EQ(idx(r.coarseRecord), 8);
    EXPECT_EQ(idx(r.fineRecord), 4);

    // Coarsening onto a frame's first record with nothing after it inside the target: no morph,
    // but the next choice starts from that record.
    TankInstance e = tankAt(8, 0.4375f);  // target 9
    EXPECT_FALSE(SwpmChooseTransition(e, rec.list));
    EXPECT_EQ(e.toIndex, 9);
}

TEST(SwpmStep, ZeroFrameTimeHoldsTheTransition) {
    Records rec(17);
    TankInstance t = tankAt(3, 0.6875f);
    ASSERT_TRUE(SwpmChooseTransition(t, rec.list));
    t.morph = 0.5f;
    ASSERT_TRUE(SwpmAdvanceMorph(t, rec.list, 0.0f));
    EXPECT_EQ(t.morph, 0.5f);
    EXPECT_EQ(idx(t.fineRecord), 3);
    EXPECT_EQ(idx(t.coarseRecord), 5);
}

TEST(SwpmStep, SingleRecordNeverMorphs) {
    Records rec(1);
    for (float lod : {0.0f, 0.1f, 0.5f, 1.0f}) {
        TankInstance t = tankAt(0, lod);
        EXPECT_FALSE(SwpmChooseTransition(t, rec.list)) << lod;
        EXPECT_EQ(t.toIndex, 0);
        EXPECT_EQ(t.baseCount, 600);
    }
}

}  // namespace

// With geomorphing off a tank shows the whole window of its λ, unmorphed: the base range
// is that record's window, both ends of the transition are that record.
TEST(SwpmHold, TankShowsTheWindowOfItsLodUnmorphed) {
    SwpmMesh mesh;
    for (int k = 0; k < 17; ++k) {
        WindowRecord r;
        r.start = 6 * k;
        r.count = 600 - 3 * k;
        r.index = k;
        r.frameStart = k == 0;
        mesh.records.cursor = mesh.records.tail;
        mesh.records.insertAfterCursor(r);
    }
    struct Row {
        const char* name;
        float lod;
        int record;  // trunc(16 · (1 − λ))
    };
    const Row rows[] = {
        {"full detail", 1.0f, 0},
        {"coarsest", 0.0f, 16},
        {"between records truncates towards finer", 0.55f, 7},
        {"a set sign bit counts as 0", -0.0f, 16},
        {"above 1 counts as 1", 3.0f, 0},
    };
    for (const Row& row : rows) {
        TankInstance t = tankAt(3, row.lod, 0.4f, -0.0025f);  // mid-transition before
        t.fromIndex = 9;
        SwpmHoldWindow(t, mesh);
        EXPECT_EQ(idx(t.fineRecord), row.record) << row.name;
        EXPECT_EQ(idx(t.coarseRecord), row.record) << row.name;
        EXPECT_EQ(t.baseFirst, 6 * row.record) << row.name;
        EXPECT_EQ(t.baseCount, 600 - 3 * row.record) << row.name;
        EXPECT_EQ(t.morph, 1.0f) << row.name;
    }
    mesh.records.release();
}
