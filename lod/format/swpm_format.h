// The sliding-window files: their limits, the record types they are read into, and the
// reading of one sequence file (prefix + "s.txt" or prefix + "e.txt").
//
// Grammar: lines of at most SWPM_LINE_SIZE - 1 characters (a longer one is read as
// several), split into at most SWPM_MAX_TOKENS tokens at space, CR, LF and '/', numbers
// read like atoi. Frames of a header line "L K" and L body lines: "STEP T [a b]" followed
// by T triangle lines, "TRASH i j k", "FRAME_END", anything else counted and ignored.
//
// Contract of SwpmReadSequence:
//  - Appends one SequenceFrame per frame header to `frames`; every step's triangles are
//    ordered on the cache ring (lod/format/swpm_order.h), which carries over between
//    calls, and appended to the frame's index array (malloc'ed, grown with the steps read,
//    never beyond 10 x K entries; SwpmFreeFrameIndices frees them).
//  - Returns 0, or 1 with the reason in `err`: "failed to open \"<path>\" for reading",
//    or a text naming the file and line of a malformed file: a line with fewer tokens
//    than the grammar needs, a negative count, a vertex index outside [0, vertexCount),
//    a step over SWPM_MAX_STEP_TRIANGLES triangles, a frame over its 10 x K indices, a
//    file that ends inside a step, a read error. The stream is closed on every path.
#pragma once

#include <cstdint>

#include "core/pooled_list.h"
#include "lod/format/format_io.h"

constexpr int SWPM_LINE_SIZE = 512;  // a line holds at most 511 characters with its break
constexpr int SWPM_MAX_TOKENS = 128;
constexpr int SWPM_MAX_STEP_TRIANGLES = 170;
constexpr int SWPM_MAX_STEP_INDICES = 3 * SWPM_MAX_STEP_TRIANGLES;
constexpr int SWPM_STEP_BUFFER_SIZE = 512;  // room for the indices of the step being read
constexpr int SWPM_FRAME_INDICES_PER_K = 10;
static_assert(SWPM_MAX_STEP_INDICES <= SWPM_STEP_BUFFER_SIZE, "a whole step fits the step buffer");

// One window of the sliding-window index array. Also used for the steps of a sequence
// file while loading (only count and the collapse are meaningful then).
struct WindowRecord {
    int32_t count = 0;          // indices in the window (three per triangle)
    int32_t start = 0;          // first index of the window in `indices`
    int32_t collapseFrom = -1;  // source vertex of the collapse that made this window, -1 for none
    int32_t collapseTo = -1;    // its destination vertex, -1 for none
    int32_t index = 0;          // position in `records`, 0 = finest
    uint8_t frameStart = 0;     // 1 for the first window of a frame; the rest of the word is padding
};
static_assert(sizeof(WindowRecord) == 24, "WindowRecord is six 32-bit words");

constexpr int SWPM_RECORDS_PER_BLOCK = 16384;
using WindowRecordList = PooledList<WindowRecord, SWPM_RECORDS_PER_BLOCK>;
using WindowRecordRef = WindowRecordList::NodeRef;

// A vertex of the vertex file as the sliding-window build keeps it: 24 bytes.
struct MeshVertex {
    float position[3];  // byte offsets 0, 4, 8
    float normal[3];    // byte offsets 12, 16, 20
};
static_assert(sizeof(MeshVertex) == 24, "MeshVertex is 24 bytes");

// Loader-local: one frame of a sequence file. Its steps come in small blocks, so that a
// frame costs memory in proportion to the steps it holds.
using SequenceStep = WindowRecord;
constexpr int SWPM_STEPS_PER_BLOCK = 16;
using SequenceStepList = PooledList<SequenceStep, SWPM_STEPS_PER_BLOCK>;

struct SequenceFrame {
    SequenceStepList steps;           // the frame's steps in file order
    int32_t* frameIndices = nullptr;  // vertex indices of all steps, room for 10 x K
    int32_t frameIndexCount = 0;      // entries used
    int32_t frameIndexCapacity = 0;   // 10 x K, the most the frame may hold
    int32_t frameIndexRoom = 0;       // entries allocated so far (grows up to the capacity)

    SequenceFrame() { steps.construct(); }
    SequenceFrame(const SequenceFrame&) = delete;
    // Frames live in a list with list-valued payloads: the step list is shared, not copied.
    SequenceFrame& operator=(const SequenceFrame& other) {
        if (this != &other) {
            steps.assign(other.steps);
            frameIndices = other.frameIndices;
            frameIndexCount = other.frameIndexCount;
            frameIndexCapacity = other.frameIndexCapacity;
            frameIndexRoom = other.frameIndexRoom;
        }
        return *this;
    }
};

constexpr int SWPM_FRAMES_PER_BLOCK = 64;
using SequenceFrameList = PooledList<SequenceFrame, SWPM_FRAMES_PER_BLOCK>;

struct SwpmVertexCache;

int SwpmReadSequence(const char* path, FormatOpenFn open, void* context, int32_t vertexCount, SwpmVertexCache& cache,
                     SequenceFrameList& frames, FormatError& err);

// Frees the index arrays still held by a frame list (the list itself is released by its owner).
void SwpmFreeFrameIndices(SequenceFrameList& frames);
