// Vertex-cache ordering of the triangles of one collapse step, on a simulated FIFO cache.
//
// - The cache model: a ring of SWPM_CACHE_SIZE vertex indices (all -1 at start) and
//   the position of its newest entry. The programs keep one ring for the whole run
//   (SwpmLoaderCache): loads never reset it, so its state carries from one sequence
//   file into the next. Tests may assign it before a load to start from a known state.
// - The step ordering: cache list, fan order, start and direction, then the cache
//   update. Steps of more than SWPM_MAX_STEP_TRIANGLES triangles are left as they are.
// - Nothing allocates.
#pragma once

#include <cstdint>

constexpr int SWPM_CACHE_SIZE = 36;

struct SwpmVertexCache {
    int32_t ring[SWPM_CACHE_SIZE];
    int32_t position;
};

// An empty ring (every entry -1, position 0).
SwpmVertexCache SwpmEmptyCache();

// The programs' ring.
SwpmVertexCache& SwpmLoaderCache();

// Whether vertex v is in the ring.
bool SwpmCacheHas(const SwpmVertexCache& cache, int32_t v);

// Fills `out` (room for SWPM_CACHE_SIZE) with the ring entries, oldest first,
// that occur among the n indices; returns how many.
int SwpmCacheList(const SwpmVertexCache& cache, const int32_t* indices, int n, int32_t* out);

// Reorders the m triangles (3m indices) as a fan around a vertex they all
// share; leaves them as they are when there is none.
void SwpmFanOrder(int32_t* indices, int m);

// Picks the first triangle and the walking direction from the cache list.
void SwpmStartAndDirection(int32_t* indices, int m, const int32_t* cacheList, int cacheCount);

// Feeds one triangle to the cache model; returns how many of its vertices missed.
int SwpmCacheFeed(SwpmVertexCache& cache, const int32_t* triangle);

// The whole ordering of one step (n indices, a multiple of 3), including the
// cache update, as the loader does it.
void SwpmOrderStep(SwpmVertexCache& cache, int32_t* indices, int n);
