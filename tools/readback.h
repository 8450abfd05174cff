// The written model files read back through the programs' own file reader (lod/format)
// into the tool's vectors, to check and measure what was written: the same grammar,
// limits, step ordering on a fresh 36-entry cache ring, frame layout and window
// records as the loader of swpm_demo.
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

// Loads prefix + "vb.txt", "s.txt", "e.txt" from `dir` (the current directory when
// empty). Fails with the reader's text for anything the program's loader refuses.
int PrepReadSwpm(const std::string& dir, const std::string& prefix, PrepSwLoaded& out, PrepError& err);
