// Discrete levels of detail: the in-memory model, its loader and the level choice.
//
// Contract:
//  - `DlodModel::load(prefix, usage)` reads makePath(prefix, "vb.txt"), "dlod.txt" and
//    "ds.txt" (lod/format/vertex_file.h, lod/format/dlod_format.h), replays the
//    simplification history into every vertex's level number and merge deltas, and, when
//    usage is not 0, uploads the vertex buffer and then the index buffer with that usage
//    hint. Success leaves `lastError()` null; a failure leaves the reason there, keeps
//    whatever was built (arrays, levels) and makes no buffer object. Returns 0 or 1 as
//    well. A second load first releases what the first one made.
//  - Console lines (standard output, CR LF): "Loader: simplification history is not
//    available" once when "ds.txt" cannot be opened (the model loads with zero deltas,
//    level numbers and ordinals), and "@loader: no history for vertex#<n>" for every
//    vertex that leaves a level and finds no merge record, also when its chain of merges
//    runs in a circle (the search then stops at the first vertex seen twice).
//  - Files accepted never make a draw read outside the arrays: vertex numbers lie below
//    `vertexCount`, levels lie inside `indices`, there is at least one level and the
//    levels hold strictly fewer triangles from the first (finest) to the last.
//  - `release` deletes the buffer objects (with the context current), frees both arrays
//    and the level list's blocks, and leaves the model as constructed; twice is harmless.
//  - `chooseLevel(lod, morph)`: with morph, the finer of the two levels bracketing the
//    target index count and the morph factor towards the next coarser one (1 = the level
//    itself, 0 = in the shape of the next); without, the level nearest the target among
//    all but the last, ties to the finer. The last level is never returned; a model with
//    one level returns it with factor 1 (drawn unmorphed); none without levels. λ outside
//    [0, 1] is clamped on its bit pattern. Moves the level list's cursor; no allocation.
//  - `makePath` writes into one static buffer (each call overwrites the last result); a
//    name that does not fit gives the empty path, which opens nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lod/format/dlod_format.h"

// The vertex buffer's record: 13 floats, 52 bytes.
struct DlodVertex {
    float position[3];       // offset 0
    float normal[3];         // offset 12
    float positionDelta[3];  // offset 24: merge target's position minus own
    float levelNumber;       // offset 36: ordinal of the coarsest level that uses the vertex
    float normalDelta[3];    // offset 40: merge target's normal minus own
};
static_assert(sizeof(DlodVertex) == 52, "DlodVertex is 52 bytes");
static_assert(offsetof(DlodVertex, normal) == 12 && offsetof(DlodVertex, positionDelta) == 24 &&
                  offsetof(DlodVertex, levelNumber) == 36 && offsetof(DlodVertex, normalDelta) == 40,
              "DlodVertex offsets are part of the vertex buffer's format");

constexpr int DLOD_ERROR_TEXT_SIZE = 1024;

struct DlodModel {
    DlodVertex* vertices = nullptr;  // vertexCount records
    uint16_t* indices = nullptr;     // all levels' triangles back to back
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    DlodLevelList levels;  // finest first
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    // Three floats each, like the sliding-window model's, so the shared frame reads either.
    float boundsMin[3] = {0.0f, 0.0f, 0.0f};
    float boundsMax[3] = {0.0f, 0.0f, 0.0f};
    int32_t finestIndexCount = 0;
    int32_t coarsestIndexCount = 0;

    DlodModel() = default;
    ~DlodModel();  // frees the CPU arrays; buffer objects are left to release()
    DlodModel(const DlodModel&) = delete;
    DlodModel& operator=(const DlodModel&) = delete;

    int load(const char* prefix, uint32_t usage);
    void release();
    DlodLevel* chooseLevel(float lod, float* morph);

    static const char* lastError();
    static const char* makePath(const char* prefix, const char* name);
};
