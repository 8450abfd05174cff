#include "core/pooled_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using List4 = PooledList<int, 4>;

std::vector<int> walkForward(const List4& l) {
    std::vector<int> v;
    for (List4::NodeRef r = l.head; r.node; r = r.node->next) v.push_back(r.node->payload);
    return v;
}

std::vector<int> walkBackward(const List4& l) {
    std::vector<int> v;
    for (List4::NodeRef r = l.tail; r.node; r = r.node->prev) v.push_back(r.node->payload);
    return v;
}

void append(List4& l, int from, int to) {
    for (int i = from; i < to; ++i) {
        l.cursor = l.tail;
        ASSERT_EQ(l.insertAfterCursor(i), 0);
    }
}

int slotOf(List4::NodeRef r) { return static_cast<int>(r.node - List4::nodesOf(r.block)); }

TEST(PooledList, ConstructedListOwnsNothing) {
    List4 l;
    EXPECT_EQ(l.firstBlock, nullptr);
    EXPECT_EQ(l.lastBlock, nullptr);
    EXPECT_EQ(l.hintBlock, nullptr);
    EXPECT_EQ(l.blockCount, 0);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.head.node, nullptr);
}

TEST(PooledList, InsertIntoEmptyIgnoresStaleCursor) {
    List4 l;
    append(l, 0, 3);
    List4::NodeRef stale = l.head;
    l.reset();
    l.cursor = stale;  // whatever the cursor held before
    ASSERT_EQ(l.insertAfterCursor(42), 0);
    EXPECT_EQ(l.head.node, l.tail.node);
    EXPECT_EQ(l.cursor.node, l.head.node);
    EXPECT_EQ(l.head.node->prev.node, nullptr);
    EXPECT_EQ(l.head.node->next.node, nullptr);
    EXPECT_EQ(l.count, 1);
    EXPECT_EQ(l.head.node->payload, 42);
}

TEST(PooledList, AppendsFillSlotsInOrderAfterReset) {
    List4 l;
    append(l, 0, 3);
    l.cursor = l.head;
    l.removeAtCursor();  // disturb the free stack before reset
    l.reset();
    append(l, 10, 14);
    ASSERT_EQ(l.blockCount, 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(l.payloadAt(k), 10 + k) << k;
    EXPECT_EQ(walkForward(l), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(walkBackward(l), (std::vector<int>{13, 12, 11, 10}));
    EXPECT_EQ(l.firstBlock->used, 4);
}

TEST(PooledList, InsertsBetweenCursorAndItsNext) {
    List4 l;
    append(l, 0, 3);  // 0 1 2
    l.cursor = l.head;
    ASSERT_EQ(l.insertAfterCursor(9), 0);
    EXPECT_EQ(walkForward(l), (std::vector<int>{0, 9, 1, 2}));
    EXPECT_EQ(walkBackward(l), (std::vector<int>{2, 1, 9, 0}));
    EXPECT_EQ(l.cursor.node->payload, 9);
    EXPECT_EQ(l.tail.node->payload, 2);
}

TEST(PooledList, SecondBlockJoinsAtChainEnd) {
    List4 l;
    append(l, 0, 5);
    ASSERT_EQ(l.blockCount, 2);
    EXPECT_EQ(l.firstBlock->next, l.lastBlock);
    EXPECT_EQ(l.lastBlock->prev, l.firstBlock);
    EXPECT_EQ(l.lastBlock->next, nullptr);
    EXPECT_EQ(l.firstBlock->prev, nullptr);
    EXPECT_EQ(l.hintBlock, l.lastBlock);
    EXPECT_EQ(l.payloadAt(4), 4);
    EXPECT_EQ(l.tail.block, l.lastBlock);
    EXPECT_EQ(slotOf(l.tail), 0);
    EXPECT_EQ(l.lastBlock->refCount, 1);
    EXPECT_EQ(l.lastBlock->used, 1);
}

TEST(PooledList, RemoveTailAndOnlyNode) {
    List4 l;
    append(l, 0, 3);
    l.cursor = l.tail;
    l.removeAtCursor();
    EXPECT_EQ(l.cursor.node, nullptr);
    EXPECT_EQ(l.tail.node->payload, 1);
    EXPECT_EQ(l.tail.node->next.node, nullptr);
    EXPECT_EQ(l.count, 2);

    l.cursor = l.head;
    l.removeAtCursor();
    EXPECT_EQ(l.cursor.node->payload, 1);  // moved to the next node
    EXPECT_EQ(l.head.node->prev.node, nullptr);

    l.removeAtCursor();  // the only node
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.head.node, nullptr);
    EXPECT_EQ(l.tail.node, nullptr);
    EXPECT_EQ(l.cursor.node, nullptr);
    EXPECT_EQ(l.firstBlock->used, 0);
}

TEST(PooledList, RemovedSlotIsReusedFirst) {
    List4 l;
    append(l, 0, 3);
    ASSERT_EQ(l.setCursorToPayload(&l.payloadAt(1)), 0);
    l.removeAtCursor();
    EXPECT_EQ(walkForward(l), (std::vector<int>{0, 2}));
    l.cursor = l.tail;
    ASSERT_EQ(l.insertAfterCursor(7), 0);
    EXPECT_EQ(slotOf(l.cursor), 1);
    EXPECT_EQ(l.payloadAt(1), 7);
    l.cursor = l.tail;
    ASSERT_EQ(l.insertAfterCursor(8), 0);
    EXPECT_EQ(slotOf(l.cursor), 3);
}

TEST(PooledList, NullCursorInNonEmptyListAppends) {
    List4 l;
    append(l, 0, 3);
    l.cursor = l.tail;
    l.removeAtCursor();  // cursor null, list not empty
    ASSERT_EQ(l.insertAfterCursor(5), 0);
    EXPECT_EQ(walkForward(l), (std::vector<int>{0, 1, 5}));
    EXPECT_EQ(walkBackward(l), (std::vector<int>{5, 1, 0}));
}

TEST(PooledList, HintBlockServesNextInsertEvenWhenFuller) {
    List4 l;
    append(l, 0, 8);  // A: 0-3, B: 4-7, hint B
    List4::Block* a = l.firstBlock;
    List4::Block* b = l.lastBlock;
    ASSERT_EQ(l.hintBlock, b);
    for (int k : {0, 1}) {  // A drops to 2 used: emptier than B, becomes the hint
        ASSERT_EQ(l.setCursorToPayload(&l.payloadAt(k)), 0);
        l.removeAtCursor();
    }
    EXPECT_EQ(l.hintBlock, a);
    for (int k : {4, 5}) {  // B drops to 2: not below A, hint stays A
        ASSERT_EQ(l.setCursorToPayload(&l.payloadAt(k)), 0);
        l.removeAtCursor();
    }
    EXPECT_EQ(l.hintBlock, a);
    l.cursor = l.tail;
    ASSERT_EQ(l.insertAfterCursor(100), 0);
    EXPECT_EQ(l.cursor.block, a);  // A now 3 used, B 2
    l.cursor = l.tail;
    ASSERT_EQ(l.insertAfterCursor(101), 0);
    EXPECT_EQ(l.cursor.block, a);  // still the hint, though fuller than B
    l.cursor = l.tail;
    ASSERT_EQ(l.insertAfterCursor(102), 0);  // A full: the scan finds B
    EXPECT_EQ(l.cursor.block, b);
    EXPECT_EQ(l.hintBlock, b);
    EXPECT_EQ(l.blockCount, 2);
    EXPECT_EQ(l.count, 7);
    EXPECT_EQ(a->used + b->used, l.count);
}

TEST(PooledList, ResetKeepsBlocksAndHintsFirst) {
    List4 l;
    append(l, 0, 10);
    ASSERT_EQ(l.blockCount, 3);
    List4::Block* blocks[3] = {l.firstBlock, l.firstBlock->next, l.lastBlock};
    l.reset();
    EXPECT_EQ(l.blockCount, 3);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.hintBlock, blocks[0]);
    EXPECT_EQ(l.firstBlock, blocks[0]);
    EXPECT_EQ(l.firstBlock->next, blocks[1]);
    EXPECT_EQ(l.lastBlock, blocks[2]);
    for (List4::Block* b : blocks) {
        EXPECT_EQ(b->used, 0);
        EXPECT_EQ(b->refCount, 1);
    }
    append(l, 20, 30);  // refill reuses the same blocks in slot order
    EXPECT_EQ(l.blockCount, 3);
    EXPECT_EQ(l.lastBlock, blocks[2]);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(l.payloadAt(k), 20 + k);
}

TEST(PooledList, SetCursorToPayloadRejectsForeignAddresses) {
    List4 l;
    append(l, 0, 6);
    List4 other;
    append(other, 0, 1);
    int local = 0;
    l.cursor = l.head;
    EXPECT_EQ(l.setCursorToPayload(&local), 1);
    EXPECT_EQ(l.setCursorToPayload(&other.payloadAt(0)), 1);
    EXPECT_EQ(l.setCursorToPayload(&l.head.node->next.node->payload + 0), 0);
    EXPECT_EQ(l.cursor.node->payload, 1);
    // misaligned address inside a block's node area
    const int* inside = reinterpret_cast<const int*>(reinterpret_cast<const char*>(&l.payloadAt(0)) + sizeof(int));
    l.cursor = l.head;
    EXPECT_EQ(l.setCursorToPayload(inside), 1);
    EXPECT_EQ(l.cursor.node, l.head.node);
    ASSERT_EQ(l.setCursorToPayload(&l.payloadAt(5)), 0);  // second block
    EXPECT_EQ(l.cursor.block, l.lastBlock);
}

TEST(PooledList, OverAlignedPayloadsAreAligned) {
    struct alignas(64) Wide {
        float v[16];
    };
    PooledList<Wide, 3> l;
    for (int i = 0; i < 7; ++i) {
        l.cursor = l.tail;
        ASSERT_EQ(l.insertAfterCursor(Wide{{float(i)}}), 0);
    }
    EXPECT_EQ(l.blockCount, 3);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&l.payloadAt(k)) % 64, 0u);
        EXPECT_EQ(l.payloadAt(k).v[0], float(k));
    }
}

// Payload that counts live instances, to see blocks being freed.
struct Counted {
    static int live;
    int v = 0;
    Counted() { ++live; }
    Counted(const Counted& o) : v(o.v) { ++live; }
    Counted& operator=(const Counted& o) = default;
    ~Counted() { --live; }
};
int Counted::live = 0;

TEST(PooledList, AssignSharesBlocksAndReleaseFreesOnLastReference) {
    using L = PooledList<Counted, 4>;
    Counted::live = 0;
    {
        L a;
        Counted c;
        for (int i = 0; i < 6; ++i) {
            c.v = i;
            a.cursor = a.tail;
            ASSERT_EQ(a.insertAfterCursor(c), 0);
        }
        ASSERT_EQ(a.blockCount, 2);
        EXPECT_EQ(Counted::live, 8 + 1);
        L b;
        b.assign(a);
        EXPECT_EQ(a.firstBlock->refCount, 2);
        EXPECT_EQ(a.lastBlock->refCount, 2);
        EXPECT_EQ(b.firstBlock, a.firstBlock);
        EXPECT_EQ(b.count, 6);
        EXPECT_EQ(b.tail.node, a.tail.node);

        b.assign(b);  // self-assignment changes nothing
        EXPECT_EQ(a.firstBlock->refCount, 2);

        L::Block* first = a.firstBlock;
        a.release();  // frees nothing
        EXPECT_EQ(Counted::live, 9);
        EXPECT_EQ(first->refCount, 1);
        EXPECT_EQ(a.firstBlock, nullptr);  // a released header owns nothing
        EXPECT_EQ(b.payloadAt(5).v, 5);
        b.release();  // frees both
        EXPECT_EQ(Counted::live, 1);
        b.release();  // harmless second release
    }                 // destructors after release: no double free
    EXPECT_EQ(Counted::live, 0);
}

TEST(PooledList, AssignOverOwnedListReleasesOldBlocks) {
    using L = PooledList<Counted, 4>;
    Counted::live = 0;
    {
        L a, b;
        a.insertAfterCursor(Counted());
        b.insertAfterCursor(Counted());
        EXPECT_EQ(Counted::live, 8);
        b.assign(a);  // b's own block had one reference: freed
        EXPECT_EQ(Counted::live, 4);
        EXPECT_EQ(a.firstBlock->refCount, 2);
    }
    EXPECT_EQ(Counted::live, 0);
}

// A list-valued payload: the collapse-frame shape (a list of step records,
// an index-array pointer and its count). Copy assignment shares the list.
struct Step {
    int a, b;
};
using StepList = PooledList<Step, 4>;
struct Frame {
    StepList steps;
    int* indices = nullptr;
    int indexCount = 0;
    Frame() = default;
    Frame& operator=(const Frame& o) {
        steps.assign(o.steps);
        indices = o.indices;
        indexCount = o.indexCount;
        return *this;
    }
};
using FrameList = PooledList<Frame, 2>;

TEST(PooledList, ListValuedPayloadSharesAndReleasesInnerLists) {
    int idx[3] = {1, 2, 3};
    FrameList frames;
    StepList::Block* inner[3];
    for (int f = 0; f < 3; ++f) {
        Frame fr;
        for (int s = 0; s <= f; ++s) {
            fr.steps.cursor = fr.steps.tail;
            fr.steps.insertAfterCursor(Step{f, s});
        }
        fr.indices = idx;
        fr.indexCount = f;
        inner[f] = fr.steps.firstBlock;
        frames.cursor = frames.tail;
        ASSERT_EQ(frames.insertAfterCursor(fr), 0);
        EXPECT_EQ(inner[f]->refCount, 2);  // the local frame and the slot
    }                                      // each local frame's list released on scope exit
    for (int f = 0; f < 3; ++f) EXPECT_EQ(inner[f]->refCount, 1);
    ASSERT_EQ(frames.blockCount, 2);
    // Slots of the outer list that were never filled hold constructed, empty lists.
    EXPECT_EQ(frames.payloadAt(3).steps.blockCount, 0);

    int f = 0;
    for (FrameList::NodeRef r = frames.head; r.node; r = r.node->next, ++f) {
        const Frame& fr = r.node->payload;
        EXPECT_EQ(fr.steps.firstBlock, inner[f]);
        EXPECT_EQ(fr.steps.count, f + 1);
        EXPECT_EQ(fr.indexCount, f);
        EXPECT_EQ(fr.indices, idx);
        EXPECT_EQ(fr.steps.tail.node->payload.b, f);
    }
    EXPECT_EQ(f, 3);

    // Sharing one frame's list elsewhere keeps it alive past the outer release.
    StepList keep;
    keep.assign(frames.payloadAt(1).steps);
    EXPECT_EQ(inner[1]->refCount, 2);

    // After reset, reusing a slot releases whatever list it held before.
    frames.reset();
    Frame empty;
    frames.insertAfterCursor(empty);  // slot 0: its old list (inner[0]) had one reference
    EXPECT_EQ(frames.payloadAt(0).steps.blockCount, 0);

    frames.release();  // frees the outer blocks and, through the payloads, inner[2]
    EXPECT_EQ(inner[1]->refCount, 1);
    EXPECT_EQ(keep.count, 2);
    EXPECT_EQ(keep.tail.node->payload.a, 1);
}  // LSan/ASan catch any leak or double free of the inner blocks

// payloadAt's range, checked where asserts are compiled in.
TEST(PooledListDeathTest, PayloadOutsideTheBlocksIsAsserted) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are compiled out of this build";
#else
    List4 l;
    ASSERT_EQ(l.insertAfterCursor(7), 0);
    EXPECT_EQ(l.payloadAt(0), 7);
    l.payloadAt(3) = 9;  // a free slot of the one block is still inside it
    EXPECT_DEATH(l.payloadAt(4), "blockCount");
    EXPECT_DEATH(l.payloadAt(-1), "blockCount");
#endif
}

}  // namespace
