// Level choice on made-up level lists (no GL): the target of a λ, the bracketing pair and
// its morph factor, the nearest level with geomorphing off, and the per-tank bookkeeping.
#include <cmath>
#include <initializer_list>
#include <limits>

#include <gtest/gtest.h>

#include "lod/dlod/dlod_lod.h"
#include "lod/dlod/dlod_model.h"

namespace {

// A model holding only levels of the given index counts, back to back, ordinal = position.
struct Levels {
    DlodModel model;
    // Lays the levels out as consecutive index ranges: {300, 150, 60, 30} gives firstIndex 0, 300,
    // 450 and 510. Counts must be passed finest first, since the ends of the list supply the
    // finest and coarsest counts.
    explicit Levels(std::initializer_list<int> counts) {
        int first = 0, ordinal = 0;
        for (int count : counts) {
            DlodLevel level;
            level.indexCount = count;
            level.firstIndex = first;
            level.ordinal = ordinal++;
            first += count;
            // Insertion happens after the cursor, so moving it to the tail keeps the list in
            // argument order.
            model.levels.cursor = model.levels.tail;
            model.levels.insertAfterCursor(level);
        }
        // An empty list has no head or tail node to read.
        if (model.levels.count > 0) {
            model.finestIndexCount = model.levels.head.node->payload.indexCount;
            model.coarsestIndexCount = model.levels.tail.node->payload.indexCount;
        }
    }
    // Maps a null level to -1, which no ordinal uses, so a missing level shows as a failed
    // comparison and not a crash.
    int ordinalOf(const DlodLevel* level) const { return level ? level->ordinal : -1; }
};

struct Choice {
    const char* name;
    float lod;
    int morphLevel;  // chosen with a morph factor
    float morph;
    int nearestLevel;  // chosen without
};

TEST(DlodChooseLevel, PairsFactorsAndNearestLevels) {
    // Targets are 30 + floor(270 λ + 0.1).
    Levels four({300, 150, 60, 30});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For λ 0.5 the target is 30 + floor(135.1) = 165. It lies between 300 and 150, so level 0 is
    // morphed with (165 - 150) / (300 - 150) = 0.1, while the nearest count is 150, level 1.
    const Choice cases[] = {
        {"λ 1: the finest level, unmorphed", 1.0f, 0, 1.0f, 0},
        {"λ 0: the second-to-last level in the last one's shape", 0.0f, 2, 0.0f, 2},
        {"target equal to an inner level's count", 120.0f / 270.0f, 1, 1.0f, 1},
        {"target between the first two levels", 0.5f, 0, 0.1f, 1},                       // 165
        {"0.1 lifts a target just below a whole number", 134.95f / 270.0f, 0, 0.1f, 1},  // 164.95 -> 165
        {"tie between two inner levels goes to the finer", 75.0f / 270.0f, 1, 0.5f, 1},  // 105
        {"tie between the first two goes to the finer", 195.0f / 270.0f, 0, 0.5f, 0},    // 225
        {"a target nearest the last level draws the one before it", 10.0f / 270.0f, 2, 1.0f / 3.0f, 2},  // 40
        {"λ below 0 counts as 0", -0.5f, 2, 0.0f, 2},
        {"λ above 1 counts as 1", 2.0f, 0, 1.0f, 0},
        {"NaN counts as 1", nan, 0, 1.0f, 0},
        {"-0 counts as 0", -0.0f, 2, 0.0f, 2},
    };
    for (const Choice& c : cases) {
        SCOPED_TRACE(c.name);
        // Lies outside 0 to 1, so a factor that was not written cannot pass for a result.
        float f = -7.0f;
        EXPECT_EQ(four.ordinalOf(four.model.chooseLevel(c.lod, &f)), c.morphLevel);
        EXPECT_FLOAT_EQ(f, c.morph);
        // A null factor pointer selects the nearest level instead of a morph pair.
        EXPECT_EQ(four.ordinalOf(four.model.chooseLevel(c.lod, nullptr)), c.nearestLevel);
    }
}

TEST(DlodChooseLevel, ShortLevelLists) {
    Levels two({90, 30});
    float f = -1.0f;
    // The target is 30, the last level's own count, yet level 0 is returned with factor 0: it is
    // drawn in the last level's shape.
    EXPECT_EQ(two.ordinalOf(two.model.chooseLevel(0.0f, &f)), 0);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(two.ordinalOf(two.model.chooseLevel(0.0f, nullptr)), 0);  // never the last level

    // One level: drawn as it is in both modes.
    Levels one({90});
    // With a single level the finest and coarsest counts are equal, so λ has no range to move the
    // target in.
    for (float lod : {0.0f, 0.5f, 1.0f}) {
        f = -1.0f;
        EXPECT_EQ(one.ordinalOf(one.model.chooseLevel(lod, &f)), 0);
        EXPECT_EQ(f, 1.0f);
        EXPECT_EQ(one.ordinalOf(one.model.chooseLevel(lod, nullptr)), 0);
    }

    Levels none({});
    f = -1.0f;
    // With no levels the result is null in both modes, and a caller has to expect that.
    EXPECT_EQ(none.model.chooseLevel(1.0f, &f), nullptr);
    EXPECT_EQ(none.model.chooseLevel(1.0f, nullptr), nullptr);
}

TEST(DlodTankBookkeeping, MorphLeavesTheBaseEmptyAndHoldDrawsTheWholeLevel) {
    Levels four({300, 150, 60, 30});
    TankInstance t = TankTemplate();
    EXPECT_EQ(t.level, nullptr);
    EXPECT_EQ(t.lod, 0.0f);
    t.lod = 0.5f;
    // Non-zero values, so the zeros expected below must have been written by DlodChooseMorph.
    t.baseFirst = 11;
    t.baseCount = 12;
    EXPECT_FLOAT_EQ(DlodChooseMorph(t, four.model), 0.1f);
    EXPECT_EQ(t.level->ordinal, 0);
    EXPECT_EQ(t.baseFirst, 0);
    EXPECT_EQ(t.baseCount, 0);

    t.lod = 0.0f;
    // Reuses the tank that was just morphed: holding must replace its level and fill the emptied
    // base range. λ 0 gives level 2, whose indices start at 300 + 150 = 450 and number 60.
    DlodHoldLevel(t, four.model);
    EXPECT_EQ(t.level->ordinal, 2);
    EXPECT_EQ(t.baseFirst, 450);
    EXPECT_EQ(t.baseCount, 60);
}

}  // namespace
