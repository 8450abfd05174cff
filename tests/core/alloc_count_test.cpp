// Counts real heap allocations by replacing the global allocation functions in
// this test binary only.
#include "core/pooled_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
long g_allocations = 0;
bool g_failNext = false;

void* countedAlloc(std::size_t n) {
    if (g_failNext) {
        g_failNext = false;
        return nullptr;
    }
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Tank {
    float x, y, z;
    float lambda;
    int state[4];
};

TEST(PooledListAllocations, SevenThousandAppendsCostOneBlockAndRefillCostsNone) {
    PooledList<Tank, 16384> tanks;
    const long before = g_allocations;
    for (int i = 0; i < 7000; ++i) {
        tanks.cursor = tanks.tail;
        tanks.insertAfterCursor(Tank{float(i), 0, 0, 1, {}});
    }
    const long afterFill = g_allocations;
    tanks.reset();
    for (int i = 0; i < 7000; ++i) {
        tanks.cursor = tanks.tail;
        tanks.insertAfterCursor(Tank{float(-i), 0, 0, 1, {}});
    }
    const long afterRefill = g_allocations;
    EXPECT_EQ(afterFill - before, 1);
    EXPECT_EQ(afterRefill - afterFill, 0);
    EXPECT_EQ(tanks.count, 7000);
    EXPECT_EQ(tanks.blockCount, 1);
    EXPECT_EQ(tanks.payloadAt(6999).x, -6999.0f);
}

TEST(PooledListAllocations, FailedBlockAllocationLeavesListUnchanged) {
    PooledList<int, 2> l;
    ASSERT_EQ(l.insertAfterCursor(1), 0);
    ASSERT_EQ(l.insertAfterCursor(2), 0);
    auto* tailBefore = l.tail.node;
    g_failNext = true;
    EXPECT_EQ(l.insertAfterCursor(3), 1);
    EXPECT_EQ(l.count, 2);
    EXPECT_EQ(l.blockCount, 1);
    EXPECT_EQ(l.tail.node, tailBefore);
    EXPECT_EQ(l.cursor.node, tailBefore);
    EXPECT_EQ(l.tail.node->next.node, nullptr);
    EXPECT_EQ(l.insertAfterCursor(3), 0);  // the next attempt succeeds
    EXPECT_EQ(l.blockCount, 2);
    EXPECT_EQ(l.tail.node->payload, 3);
}

}  // namespace
