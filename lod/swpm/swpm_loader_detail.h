// Loader internals shared with the tests and the fuzz target.
//
// - The vertex-cache model: a 36-entry FIFO ring of vertex indices (all -1 at
//   program start) and the position of its newest entry. There is one ring for
//   the whole program; loads never reset it, so its state carries from one
//   sequence file into the next. Tests may assign it before a load to start
//   from a known state; the program itself never does.
// - The step ordering used while reading a sequence file: cache list, fan
//   order, start and direction, then the cache update.
// - SwpmLoadFrom / SwpmReadSequenceFrom: `load` and `readSequence` with the
//   way a file name becomes an open stream supplied by the caller, so that a
//   load can come from memory. `load` and `readSequence` open with fopen(path, "r").
#pragma once

#include <cstdint>
#include <cstdio>

#include "lod/swpm/swpm_mesh.h"

constexpr int SWPM_CACHE_SIZE = 36;

struct SwpmVertexCache {
  int32_t ring[SWPM_CACHE_SIZE];
  int32_t position;
};

// The program-wide ring.
SwpmVertexCache& SwpmLoaderCache();

// Fills `out` (room for SWPM_CACHE_SIZE) with the ring entries, oldest first,
// that occur among the n indices; returns how many.
int SwpmCacheList(const SwpmVertexCache& cache, const int32_t* indices, int n, int32_t* out);

// Reorders the m triangles (3m indices) as a fan around a vertex they all
// share; leaves them as they are when there is none.
void SwpmFanOrder(int32_t* indices, int m);

// Picks the first triangle and the walking direction from the cache list.
void SwpmStartAndDirection(int32_t* indices, int m, const int32_t* cacheList, int cacheCount);

// Feeds one triangle to the cache model.
void SwpmCacheFeed(SwpmVertexCache& cache, const int32_t* triangle);

// The whole ordering of one step (n indices, a multiple of 3), including the
// cache update, as the loader does it.
void SwpmOrderStep(SwpmVertexCache& cache, int32_t* indices, int n);

// Returns an open stream for `path` or null; `context` is passed through.
using SwpmOpenFn = FILE* (*)(const char* path, void* context);

int SwpmLoadFrom(SwpmMesh& mesh, const char* prefix, uint32_t usage, SwpmOpenFn open, void* context);
int SwpmReadSequenceFrom(SwpmMesh& mesh, const char* path, SequenceFrameList& frames, SwpmOpenFn open,
                         void* context);
