// Vertex-cache ordering of one step: fan order, start and direction, ring update.
#include <vector>

#include <gtest/gtest.h>

#include "lod/swpm/swpm_loader_detail.h"

namespace {

using Tris = std::vector<int32_t>;

Tris Fan(Tris t) {
    SwpmFanOrder(t.data(), static_cast<int>(t.size() / 3));
    return t;
}

SwpmVertexCache RingOf(std::initializer_list<int32_t> oldestFirst) {
    SwpmVertexCache c;
    for (int32_t& e : c.ring) e = -1;
    c.position = 0;
    for (int32_t v : oldestFirst) {
        c.position = (c.position + 1) % SWPM_CACHE_SIZE;
        c.ring[c.position] = v;
    }
    return c;
}

Tris Ordered(SwpmVertexCache cache, Tris t) {
    SwpmOrderStep(cache, t.data(), static_cast<int>(t.size()));
    return t;
}

TEST(SwpmFanOrder, Examples) {
    struct Case {
        const char* name;
        Tris in, out;
    } cases[] = {
        {"already a fan", {0, 1, 2, 0, 2, 3, 0, 3, 4}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"broken chain falls back to buffer order", {0, 3, 4, 0, 1, 2, 0, 2, 3}, {0, 3, 4, 0, 1, 2, 0, 2, 3}},
        {"chain followed out of buffer order", {0, 1, 2, 0, 3, 4, 0, 2, 3}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"centre in slot 1, triangles rotated to it", {4, 0, 1, 2, 3, 0, 1, 2, 0}, {0, 1, 4, 0, 2, 3, 0, 1, 2}},
        {"edge found in slots (2, 0)", {5, 6, 7, 7, 8, 5}, {5, 6, 7, 5, 7, 8}},
        {"no shared vertex keeps file order", {0, 1, 2, 3, 4, 5, 0, 4, 6}, {0, 1, 2, 3, 4, 5, 0, 4, 6}},
        {"single triangle unchanged", {3, 1, 2}, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Fan(c.in), c.out);
    }
}

TEST(SwpmStartAndDirection, SevenAndNineInTheRing) {
    const SwpmVertexCache ring = RingOf({7, 9});
    // Fan order t0..t3; only t2 holds 7 and only t3 holds 9: forward 0, backward 2.
    const Tris t0 = {0, 1, 2}, t1 = {0, 2, 3}, t2 = {0, 3, 7}, t3 = {0, 4, 9};
    Tris in;
    for (const Tris& t : {t0, t1, t2, t3}) in.insert(in.end(), t.begin(), t.end());
    ASSERT_EQ(Fan(in), in);
    Tris expected;
    for (const Tris& t : {t2, t3, t0, t1}) expected.insert(expected.end(), t.begin(), t.end());
    EXPECT_EQ(Ordered(ring, in), expected);

    // Only t1 holds 9: forward 2, backward 0, so the walk goes backwards.
    const Tris u0 = {0, 1, 2}, u1 = {0, 2, 9}, u2 = {0, 3, 7}, u3 = {0, 4, 5};
    in.clear();
    for (const Tris& t : {u0, u1, u2, u3}) in.insert(in.end(), t.begin(), t.end());
    ASSERT_EQ(Fan(in), in);
    expected.clear();
    for (const Tris& t : {u2, u1, u0, u3}) expected.insert(expected.end(), t.begin(), t.end());
    EXPECT_EQ(Ordered(ring, in), expected);
}

TEST(SwpmStartAndDirection, OtherCases) {
    struct Case {
        const char* name;
        std::initializer_list<int32_t> ring;
        Tris in, out;
    } cases[] = {
        {"empty cache list changes nothing", {20, 21}, {0, 1, 2, 0, 2, 3}, {0, 1, 2, 0, 2, 3}},
        {"single triangle starts at the oldest cached vertex", {8, 5, 4}, {3, 4, 5}, {5, 3, 4}},
        // 3 fixes t1; the only later entry (0) is in every triangle but t1's
        // neighbours both hold it at distance 0: tie goes backwards.
        {"tie walks backwards", {3, 0}, {0, 1, 2, 0, 2, 3, 0, 4, 1}, {0, 2, 3, 0, 1, 2, 0, 4, 1}},
        // 5 fixes t2; 6 lives only in t2 itself, so no later entry is found.
        {"later entry only in the start triangle", {5, 6}, {0, 1, 2, 0, 2, 3, 0, 5, 6}, {0, 5, 6, 0, 2, 3, 0, 1, 2}},
        // 1 fixes t0; 6 is found first (t3, backward 0 < forward 2), so the walk goes backwards.
        {"first later entry found decides",
         {1, 6, 4},
         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 6},
         {0, 1, 2, 0, 4, 6, 0, 3, 4, 0, 2, 3}},
        // 1 fixes t0; 8 lives only in t0 and is skipped; 2 (t1, forward 0 < backward 2) goes forwards.
        {"skips entries found nowhere else",
         {1, 8, 2},
         {0, 1, 8, 0, 2, 3, 0, 3, 4, 0, 4, 5},
         {0, 1, 8, 0, 2, 3, 0, 3, 4, 0, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ordered(RingOf(c.ring), c.in), c.out);
    }
}

TEST(SwpmCacheFeed, InsertsMissingVerticesInOrderAndWraps) {
    SwpmVertexCache c = RingOf({5});
    int32_t a[3] = {5, 6, 6};  // 5 is cached; 6 was missing and is inserted twice
    SwpmCacheFeed(c, a);
    EXPECT_EQ(c.position, 3);
    EXPECT_EQ(c.ring[1], 5);
    EXPECT_EQ(c.ring[2], 6);
    EXPECT_EQ(c.ring[3], 6);

    // 33 more distinct vertices wrap the position round to 0 and then evict the oldest.
    for (int32_t v = 100; v < 133; v += 3) {
        int32_t t[3] = {v, v + 1, v + 2};
        SwpmCacheFeed(c, t);
    }
    EXPECT_EQ(c.position, 0);
    EXPECT_EQ(c.ring[0], 132);
    int32_t t[3] = {200, 5, 201};
    SwpmCacheFeed(c, t);
    EXPECT_EQ(c.position, 2);
    EXPECT_EQ(c.ring[1], 200);
    EXPECT_EQ(c.ring[2], 201);  // 5 was still cached at slot 1 when looked up, so it is not re-added
}

}  // namespace
