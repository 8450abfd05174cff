// Sliding-window progressive mesh: the in-memory model and its loader.
//
// Contract:
// - `SwpmMesh::load(prefix, usage)` reads prefix+"vb.txt", prefix+"s.txt" and
//   prefix+"e.txt" from the working directory, builds the vertex, morph-target
//   and 16-bit index arrays and the window records (finest first), and, when
//   usage is not 0, uploads vertices, morph targets and indices into three
//   buffer objects in that order. Returns 0 on success with `errorText` empty,
//   1 on failure with `errorText` holding the reason; whatever was built before
//   the failure stays in the model until `destroy`.
// - A file the loader accepts never yields an index at or above `vertexCount`
//   and never a window outside `indices`; malformed files are rejected.
// - `destroy` deletes the buffer objects (needs the context current when any
//   exists), frees the arrays and leaves the model unloaded; calling it again
//   is harmless.
// - `recordForLod(lod)` maps a level of detail in [0, 1] to a record: 1 gives
//   the finest (record 0), 0 the coarsest (the last one).
#pragma once

#include <cstdint>

#include "core/pooled_list.h"

// One window of the sliding-window index array. Also used for the steps of a
// sequence file while loading (only count and the collapse are meaningful then).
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

// Vertex buffer layout: 24 bytes.
struct MeshVertex {
  float position[3];  // byte offsets 0, 4, 8
  float normal[3];    // byte offsets 12, 16, 20
};
static_assert(sizeof(MeshVertex) == 24, "MeshVertex is 24 bytes");

// Morph buffer layout: 28 bytes (attribute 8 = the first four floats, attribute 9 = the last three).
struct MorphTarget {
  float positionDelta[3];  // destination minus own position; 0 when never a collapse source
  float collapseRecord;    // index of the record whose collapse has this vertex as source; 0 when none
  float normalDelta[3];    // destination minus own normal; 0 when never a collapse source
};
static_assert(sizeof(MorphTarget) == 28, "MorphTarget is 28 bytes");

// Loader-local: one frame of a sequence file.
using SequenceStep = WindowRecord;
using SequenceStepList = WindowRecordList;

struct SequenceFrame {
  SequenceStepList steps;          // the frame's steps in file order
  int32_t* frameIndices = nullptr; // vertex indices of all steps, room for 10 x K
  int32_t frameIndexCount = 0;     // entries used
  int32_t frameIndexCapacity = 0;  // 10 x K, the most the frame may hold
  int32_t frameIndexRoom = 0;      // entries allocated so far (grows up to the capacity)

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

constexpr int SWPM_ERROR_TEXT_SIZE = 512;

struct SwpmMesh {
  WindowRecordList records;      // finest first
  uint32_t vertexBuffer = 0;     // buffer object names, 0 while none exists
  uint32_t indexBuffer = 0;
  uint32_t morphBuffer = 0;
  MeshVertex* vertices = nullptr;       // vertexCount entries
  MorphTarget* morphTargets = nullptr;  // vertexCount entries
  uint16_t* indices = nullptr;          // indexCount entries
  int32_t vertexCount = 0;
  int32_t indexCount = 0;
  float boundsMin[3] = {0.0f, 0.0f, 0.0f};
  float boundsMax[3] = {0.0f, 0.0f, 0.0f};
  char errorText[SWPM_ERROR_TEXT_SIZE] = {};

  SwpmMesh() { records.construct(); }
  ~SwpmMesh();  // frees the CPU arrays; buffer objects are left to destroy()
  SwpmMesh(const SwpmMesh&) = delete;
  SwpmMesh& operator=(const SwpmMesh&) = delete;

  int load(const char* prefix, uint32_t usage);
  int readSequence(const char* path, SequenceFrameList& frames);
  void destroy();
  WindowRecord* recordForLod(float lod);  // null while there are no records
};
