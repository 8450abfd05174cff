// PooledList<T, N>: doubly linked list whose nodes are carved from
// reference-counted blocks of N nodes, each block with its own free-slot stack.
//
// Contract:
//  - One heap allocation per block: a four-word header (prev block, next block,
//    reference count, used count), the N nodes (slot 0 first), then a stack of
//    N free-node pointers whose bottom is the block's last word. A freshly made
//    or reset block hands out slots 0, 1, 2, ... in that order.
//  - Every link is a NodeRef {block, node}; a null link has a null node.
//  - Insertion and removal happen at the cursor; callers walk the links directly.
//  - Payloads are default-constructed in every slot when a block is made and
//    destroyed when the block is freed; insertAfterCursor copies with T's copy
//    assignment. A payload that holds a PooledList therefore shares and releases
//    its inner list through its own operator= (calling assign) and destructor.
//  - Blocks are freed only when the last header referencing them is released.
//    release() leaves the header owning nothing, so releasing twice (or
//    releasing and then destroying) is harmless.
//  - insertAfterCursor returns 1, leaving the list unchanged, when a block
//    cannot be allocated; setCursorToPayload returns 1 for a foreign payload.
//  - Inserting after a null cursor into a non-empty list appends at the tail.
//  - payloadAt(k) is slot k of the blocks in order (the k-th payload of a list filled
//    from empty without removals); k must lie in [0, blockCount · N) (asserted in debug
//    builds).
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

template <class T, int N>
struct PooledList {
    static_assert(N > 0, "a block needs at least one node");

    struct Block;
    struct Node;
    struct NodeRef {
        Block* block;
        Node* node;
    };
    struct Node {
        NodeRef prev;
        NodeRef next;
        T payload;
    };
    // Block header; the nodes and the free-slot stack follow it in the same allocation.
    struct Block {
        Block* prev;
        Block* next;
        int32_t refCount;
        int32_t used;
    };

    NodeRef head, tail, cursor;
    Block* firstBlock;
    Block* lastBlock;
    Block* hintBlock;
    int32_t blockCount;
    int32_t count;

    // Layout of one block allocation.
    static constexpr size_t alignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }
    static constexpr size_t NODE_ALIGN = alignof(Node) > alignof(Block) ? alignof(Node) : alignof(Block);
    static constexpr size_t NODES_OFFSET = alignUp(sizeof(Block), alignof(Node));
    static constexpr size_t STACK_OFFSET = alignUp(NODES_OFFSET + sizeof(Node) * N, alignof(Node*));
    static constexpr size_t BLOCK_BYTES = STACK_OFFSET + sizeof(Node*) * N;

    static Node* nodesOf(Block* b) { return reinterpret_cast<Node*>(reinterpret_cast<char*>(b) + NODES_OFFSET); }
    // stackOf(b)[N - 1] is the bottom of the free-slot stack (the block's last word).
    static Node** stackOf(Block* b) { return reinterpret_cast<Node**>(reinterpret_cast<char*>(b) + STACK_OFFSET); }

    PooledList() { construct(); }
    ~PooledList() { release(); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;

    void construct() {
        firstBlock = nullptr;
        lastBlock = nullptr;
        blockCount = 0;
        reset();
    }

    void reset() {
        count = 0;
        head = NodeRef{nullptr, nullptr};
        tail = NodeRef{nullptr, nullptr};
        cursor = NodeRef{nullptr, nullptr};
        Block* b = firstBlock;
        for (int32_t i = 0; i < blockCount && b; ++i, b = b->next) formatBlock(b);
        hintBlock = firstBlock;
    }

    int insertAfterCursor(const T& payload) {
        Block* b = findBlockWithFreeSlot();
        if (!b) return 1;
        Node* n = stackOf(b)[N - 1 - b->used];
        n->payload = payload;
        ++b->used;
        ++count;
        NodeRef ref{b, n};
        if (!head.node) {
            n->prev = NodeRef{nullptr, nullptr};
            n->next = NodeRef{nullptr, nullptr};
            head = ref;
            tail = ref;
        } else {
            // A null cursor in a non-empty list appends at the tail.
            NodeRef after = cursor.node ? cursor : tail;
            n->prev = after;
            n->next = after.node->next;
            if (n->next.node)
                n->next.node->prev = ref;
            else
                tail = ref;
            after.node->next = ref;
        }
        cursor = ref;
        return 0;
    }

    void removeAtCursor() {
        if (!cursor.node) return;
        Block* b = cursor.block;
        Node* n = cursor.node;
        --b->used;
        if (!hintBlock || b->used < hintBlock->used) hintBlock = b;
        --count;
        if (n->prev.node)
            n->prev.node->next = n->next;
        else
            head = n->next;
        if (n->next.node)
            n->next.node->prev = n->prev;
        else
            tail = n->prev;
        stackOf(b)[N - 1 - b->used] = n;
        cursor = n->next;
        if (!cursor.node) cursor.block = nullptr;
    }

    T& payloadAt(int k) {
        assert(k >= 0 && k < static_cast<int64_t>(blockCount) * N);
        Block* b = firstBlock;
        for (int i = k / N; i > 0; --i) b = b->next;
        return nodesOf(b)[k % N].payload;
    }

    int setCursorToPayload(const T* p) {
        const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
        Block* b = firstBlock;
        for (int32_t i = 0; i < blockCount && b; ++i, b = b->next) {
            Node* nodes = nodesOf(b);
            const uintptr_t first = reinterpret_cast<uintptr_t>(&nodes[0].payload);
            if (addr < first) continue;
            const uintptr_t off = addr - first;
            if (off % sizeof(Node) != 0 || off / sizeof(Node) >= static_cast<uintptr_t>(N)) continue;
            cursor = NodeRef{b, &nodes[off / sizeof(Node)]};
            return 0;
        }
        return 1;
    }

    void release() {
        Block* b = firstBlock;
        for (int32_t i = 0; i < blockCount && b; ++i) {
            Block* next = b->next;
            if (--b->refCount == 0) freeBlock(b);
            b = next;
        }
        construct();
    }

    void assign(const PooledList& other) {
        if (&other == this) return;
        // Take the new references first, so blocks shared by both headers survive the release.
        Block* b = other.firstBlock;
        for (int32_t i = 0; i < other.blockCount && b; ++i, b = b->next) ++b->refCount;
        release();
        head = other.head;
        tail = other.tail;
        cursor = other.cursor;
        firstBlock = other.firstBlock;
        lastBlock = other.lastBlock;
        hintBlock = other.hintBlock;
        blockCount = other.blockCount;
        count = other.count;
    }

private:
    static void formatBlock(Block* b) {
        Node* nodes = nodesOf(b);
        Node** stack = stackOf(b);
        for (int k = 0; k < N; ++k) stack[N - 1 - k] = &nodes[k];
        b->used = 0;
    }

    static void* allocateBlockMemory() {
        if constexpr (NODE_ALIGN > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            return ::operator new(BLOCK_BYTES, std::align_val_t(NODE_ALIGN), std::nothrow);
        else
            return ::operator new(BLOCK_BYTES, std::nothrow);
    }

    static void freeBlockMemory(void* p) {
        if constexpr (NODE_ALIGN > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            ::operator delete(p, std::align_val_t(NODE_ALIGN));
        else
            ::operator delete(p);
    }

    static void freeBlock(Block* b) {
        Node* nodes = nodesOf(b);
        for (int k = 0; k < N; ++k) nodes[k].~Node();
        b->~Block();
        freeBlockMemory(b);
    }

    int addBlock() {
        void* mem = allocateBlockMemory();
        if (!mem) return 1;
        Block* b = new (mem) Block{lastBlock, nullptr, 1, 0};
        Node* nodes = nodesOf(b);
        for (int k = 0; k < N; ++k) new (&nodes[k]) Node();
        formatBlock(b);
        if (lastBlock)
            lastBlock->next = b;
        else
            firstBlock = b;
        lastBlock = b;
        hintBlock = b;
        ++blockCount;
        return 0;
    }

    Block* findBlockWithFreeSlot() {
        if (count < static_cast<int64_t>(blockCount) * N) {
            if (hintBlock && hintBlock->used < N) return hintBlock;
            Block* b = firstBlock;
            for (int32_t i = 0; i < blockCount && b; ++i, b = b->next) {
                if (b->used < N) {
                    hintBlock = b;
                    return b;
                }
            }
        }
        if (addBlock() != 0) return nullptr;
        return lastBlock;
    }
};

// Nodes per block of the tank field, in either build.
constexpr int TANKS_PER_BLOCK = 16384;
