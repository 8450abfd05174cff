// Reader for the sliding-window files that replays them exactly as the
// program's loader does: the line grammar (tokens split at space, CR, LF and
// '/', 128 tokens, 512-byte lines, atoi numbers), frames and steps, the fan
// order and start-and-direction rotation of every step against one 36-entry
// FIFO vertex-cache ring kept across both sequence files, the frame layout
// in one index array and the window records. The tool uses it to check and
// measure what it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/prep_mesh.h"

struct PrepSwRecord {
  int count = 0, start = 0, collapseFrom = -1, collapseTo = -1, index = 0;
  bool frameStart = false;
};

struct PrepSwLoaded {
  std::vector<float> vertices;  // 6 floats per vertex
  int vertexCount = 0;
  std::vector<uint16_t> indices;
  std::vector<PrepSwRecord> records;
  int frames = 0;
};

// Step ordering of the loader; the ring persists between calls.
struct PrepCacheRing {
  int ring[36];
  int pos = 0;
  PrepCacheRing() {
    for (int& r : ring) r = -1;
  }
  bool has(int v) const {
    for (int r : ring)
      if (r == v) return true;
    return false;
  }
  // Inserts the missing vertices of one triangle; returns how many missed.
  int feed(const int* t);
};
// Reorders one step's indices (3 per triangle) in place and feeds them to the ring.
void PrepOrderStep(std::vector<int>& idx, PrepCacheRing& ring);

// Loads prefix + "vb.txt", "s.txt", "e.txt" from `dir`. Checks the limits
// (170 triangles a step, 10 * K indices a frame, vertex numbers in range).
int PrepReadSwpm(const std::string& dir, const std::string& prefix, PrepSwLoaded& out, PrepError& err);

// Reads a vertex file (count line, then six reals per vertex).
int PrepReadVertexFile(const std::string& path, std::vector<float>& vertices, int& count, PrepError& err);
