// Sliding-window progressive mesh: the in-memory model, its morph targets and buffers.
//
// Contract:
// - `SwpmMesh::load(prefix, usage)` reads prefix+"vb.txt", prefix+"s.txt" and
//   prefix+"e.txt" from the working directory through the file reader of
//   lod/format/swpm_files.h (vertex, 16-bit index arrays and the window records,
//   finest first), derives the morph targets and, when usage is not 0, uploads
//   vertices, morph targets and indices into three buffer objects in that order.
//   Returns 0 on success with `errorText` empty, 1 on failure with `errorText`
//   holding the reason; whatever was built before the failure stays in the model
//   until `destroy`. A second load first drops what the first one made.
// - A file the loader accepts never yields an index at or above `vertexCount`
//   and never a window outside `indices`; malformed files are rejected.
// - `destroy` deletes the buffer objects (needs the context current when any
//   exists), frees the arrays and leaves the model unloaded; calling it again
//   is harmless.
// - `recordForLod(lod)` maps a level of detail in [0, 1] to a record: 1 gives
//   the finest (record 0), 0 the coarsest (the last one).
#pragma once

#include <cstdint>

#include "core/error_text.h"
#include "core/pooled_list.h"
#include "lod/format/swpm_format.h"

// Morph buffer layout: 28 bytes (attribute 8 = the first four floats, attribute 9 = the last three).
struct MorphTarget {
    float positionDelta[3];  // destination minus own position; 0 when never a collapse source
    float collapseRecord;    // index of the record whose collapse has this vertex as source; 0 when none
    float normalDelta[3];    // destination minus own normal; 0 when never a collapse source
};
static_assert(sizeof(MorphTarget) == 28, "MorphTarget is 28 bytes");

constexpr int SWPM_ERROR_TEXT_SIZE = 512;

struct SwpmMesh {
    WindowRecordList records;   // finest first
    uint32_t vertexBuffer = 0;  // buffer object names, 0 while none exists
    uint32_t indexBuffer = 0;
    uint32_t morphBuffer = 0;
    MeshVertex* vertices = nullptr;       // vertexCount entries
    MorphTarget* morphTargets = nullptr;  // vertexCount entries
    uint16_t* indices = nullptr;          // indexCount entries
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    float boundsMin[3] = {0.0f, 0.0f, 0.0f};
    float boundsMax[3] = {0.0f, 0.0f, 0.0f};
    ErrorText<SWPM_ERROR_TEXT_SIZE> errorText;

    SwpmMesh() { records.construct(); }
    ~SwpmMesh();  // frees the CPU arrays; buffer objects are left to destroy()
    SwpmMesh(const SwpmMesh&) = delete;
    SwpmMesh& operator=(const SwpmMesh&) = delete;

    int load(const char* prefix, uint32_t usage);
    int readSequence(const char* path, SequenceFrameList& frames);
    void destroy();
    WindowRecord* recordForLod(float lod);  // null while there are no records
};
