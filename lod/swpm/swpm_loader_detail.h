// Loader internals shared with the tests and the fuzz target.
//
// - The vertex-cache ring and the step ordering live with the file reader
//   (lod/format/swpm_order.h); the program-wide ring is SwpmLoaderCache().
// - SwpmLoadFrom / SwpmReadSequenceFrom: `load` and `readSequence` with the
//   way a file name becomes an open stream supplied by the caller, so that a
//   load can come from memory. `load` and `readSequence` open with fopen(path, "r").
#pragma once

#include <cstdint>
#include <cstdio>

#include "lod/format/format_io.h"
#include "lod/format/swpm_order.h"
#include "lod/swpm/swpm_mesh.h"

using SwpmOpenFn = FormatOpenFn;

int SwpmLoadFrom(SwpmMesh& mesh, const char* prefix, uint32_t usage, SwpmOpenFn open, void* context);
int SwpmReadSequenceFrom(SwpmMesh& mesh, const char* path, SequenceFrameList& frames, SwpmOpenFn open, void* context);
