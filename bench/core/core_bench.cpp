// Figures for the foundation: refilling the tank list after a reset and walking
// it, beside std::list and std::vector doing the same; one profile counter
// start + stop.
#include <benchmark/benchmark.h>

#include <list>
#include <vector>

#include "core/pooled_list.h"
#include "profile/profile.h"

namespace {

// Four floats and four ints, 32 bytes where both are 4 bytes wide, so each variant copies 7000 *
// 32 = 224000 bytes of payload per refill.
struct Tank {
    float x, y, z;
    float lambda;
    int state[4];
};

constexpr int TANKS = 7000;

// The payloads to append, made once so that every variant copies the same records.
const std::vector<Tank>& sourceTanks() {
    // Built on the first call. The benchmarks call this before their loops, so the building is
    // never timed.
    static const std::vector<Tank> src = [] {
        std::vector<Tank> v(TANKS);
        for (int i = 0; i < TANKS; ++i) v[i] = Tank{float(i), 0, 0, 0.5f, {}};
        return v;
    }();
    return src;
}

// Walks with the list's own cursor, which ends on a null node; set the cursor again before
// inserting. With 7000 tanks of lambda 0.5 the sum is 3500.
float walkSum(PooledList<Tank, 16384>& l) {
    float s = 0;
    for (l.cursor = l.head; l.cursor.node; l.cursor = l.cursor.node->next) s += l.cursor.node->payload.lambda;
    return s;
}

void BM_PooledListResetAppendWalk(benchmark::State& state) {
    const std::vector<Tank>& src = sourceTanks();
    PooledList<Tank, 16384> tanks;
    for (auto _ : state) {
        tanks.reset();
        for (const Tank& t : src) {
            // Inserts go after the cursor, so moving it to the tail each time makes this an append
            // that keeps the source order.
            tanks.cursor = tanks.tail;
            tanks.insertAfterCursor(t);
        }
        // Consuming the sum keeps the compiler from dropping the walk.
        benchmark::DoNotOptimize(walkSum(tanks));
    }
    state.SetItemsProcessed(state.iterations() * TANKS);
}
BENCHMARK(BM_PooledListResetAppendWalk);

void BM_StdListClearAppendWalk(benchmark::State& state) {
    const std::vector<Tank>& src = sourceTanks();
    std::list<Tank> tanks;
    for (auto _ : state) {
        // Frees every node, so each pass pays for 7000 node allocations again, inside the timed
        // loop.
        tanks.clear();
        for (const Tank& t : src) tanks.push_back(t);
        float s = 0;
        for (const Tank& t : tanks) s += t.lambda;
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * TANKS);
}
BENCHMARK(BM_StdListClearAppendWalk);

void BM_StdVectorClearAppendWalk(benchmark::State& state) {
    const std::vector<Tank>& src = sourceTanks();
    // Lives outside the loop, so only the first pass grows the storage; later passes just copy
    // into it.
    std::vector<Tank> tanks;
    for (auto _ : state) {
        tanks.clear();  // keeps its capacity, like the reset list keeps its block
        for (const Tank& t : src) tanks.push_back(t);
        float s = 0;
        for (const Tank& t : tanks) s += t.lambda;
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * TANKS);
}
BENCHMARK(BM_StdVectorClearAppendWalk);

void BM_PooledListWalkOnly(benchmark::State& state) {
    PooledList<Tank, 16384> tanks;
    // Filled once before timing starts, which leaves the walk as the only timed work.
    for (int i = 0; i < TANKS; ++i) {
        tanks.cursor = tanks.tail;
        tanks.insertAfterCursor(Tank{float(i), 0, 0, 0.5f, {}});
    }
    for (auto _ : state) benchmark::DoNotOptimize(walkSum(tanks));
    state.SetItemsProcessed(state.iterations() * TANKS);
}
BENCHMARK(BM_PooledListWalkOnly);

void BM_ProfileCounterStartStop(benchmark::State& state) {
    // One counter serves all iterations, and passing it to DoNotOptimize keeps its updates from
    // being removed. The time per iteration is the cost of one start and stop pair.
    ProfileCounter c{0, 0};
    for (auto _ : state) {
        ProfileStart(c);
        ProfileStop(c);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_ProfileCounterStartStop);

}  // namespace

BENCHMARK_MAIN();
