// Sliding-window builder and writer. Cuts the collapse sequence into frames
// (a collapse joins the current frame only when every triangle it removes or
// changes belongs to the frame's starting mesh and no earlier step of the
// frame touched it), orders each frame's collapses and triangles for a
// 36-entry FIFO vertex cache (collapses of one frame touch disjoint triangle
// sets, so their order inside the frame is free), and lets the triangles no
// step touches ride along with the collapse steps from the S part into the
// E part, so that each frame's last window is the next frame's start mesh.
// The sequence is rewritten in the final order; both file sets use it.
#pragma once

#include <array>
#include <string>

#include "tools/prep/simplify.h"

struct PrepSwStep {
    int from = -1, to = -1;  // collapse copy pair, -1 for none
    std::vector<std::array<uint32_t, 3>> s, e;
};
struct PrepSwFrame {
    std::vector<PrepSwStep> steps;
};
struct PrepSwpm {
    std::vector<PrepSwFrame> frames;
    int records = 0, emptyRecords = 0;  // records, and records without a collapse
};

// Adds, for every copy that vanishes with the triangles a collapse removes
// (a hard-edge copy of a surviving vertex), a zero-length merge onto a live
// copy at the same position, so that every vertex leaving the mesh has a
// merge record; they follow the group's own pairs. No-op for a mesh without copies.
void PrepAddVanishingCopies(const PrepMesh& mesh, const PrepWeld& weld, PrepSequence& seq);

// Builds the frames; reorders `seq` into the order the frames use.
int PrepBuildSwpm(const PrepMesh& mesh, const PrepWeld& weld, PrepSequence& seq, PrepSwpm& out, PrepError& err);

// Rewrites the triangle order of every step for the loader's per-step reordering and
// its one vertex-cache ring (all "s" parts, then all "e" parts), fewest misses first.
void PrepOrderStepsForLoader(PrepSwpm& sw);

// Writes prefix + "vb.txt" (six reals per vertex, "%e") for the mesh's
// vertices; `crlf` selects CR LF line ends.
int PrepWriteVertexFile(const std::string& path, const PrepMesh& mesh, bool crlf, PrepError& err);

// Writes prefix + "s.txt" and prefix + "e.txt".
int PrepWriteSequenceFiles(const std::string& base, const PrepSwpm& sw, PrepError& err);
