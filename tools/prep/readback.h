// The written model files read back through the programs' own file reader (lod/format)
// into the tool's vectors, to check and measure what was written: for the sliding-window
// files the same grammar, limits, step ordering on a fresh 36-entry cache ring, frame
// layout and window records as the loader of swpm_demo; for the discrete levels the same
// checks as the loader of dlod_demo.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/prep/prep_mesh.h"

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

struct PrepDlodLoaded {
    int vertexCount = 0;
    std::vector<std::vector<std::array<uint32_t, 3>>> levels;  // finest first
    std::vector<std::pair<int, int>> history;                  // (removed, kept), file order
};

// Loads prefix + "vb.txt", "dlod.txt", "ds.txt" from `dir`. Fails with the reader's text
// for anything the program's loader refuses, and for a missing history file.
int PrepReadDlod(const std::string& dir, const std::string& prefix, PrepDlodLoaded& out, PrepError& err);
