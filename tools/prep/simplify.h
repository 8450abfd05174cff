// Simplification: half-edge collapses with quadric error on the welded
// topology, protected against normal flips and boundary shrinking, run once
// down to a coarse base mesh, cheapest first. Collapses are grouped into
// frames on the fly: within a frame every collapse touches only triangles
// that were in the frame's starting mesh and that no earlier collapse of the
// frame touched; a collapse that cannot join waits for the next frame, and a
// frame closes when what it could still take is much dearer than what waits
// (the options below). Each welded collapse is mapped back to the vertex copies
// of a hard-edged mesh; a vertex whose copies cannot be mapped unambiguously
// is not removed.
#pragma once

#include <array>
#include <utility>

#include "tools/prep/prep_mesh.h"
#include "tools/prep/weld.h"

// One collapse of a welded vertex onto a neighbour, with the copy pairs
// (removed copy, kept copy) it stands for, ordered by removed copy (then the
// zero-length merges of PrepAddVanishingCopies).
struct PrepCollapseGroup {
    int weldFrom = -1, weldTo = -1;
    std::vector<std::pair<int, int>> copies;
};

struct PrepSequence {
    std::vector<PrepCollapseGroup> groups;
    int startTriangles = 0;
    int baseTriangles = 0;
};

struct PrepSimplifyOptions {
    int targetTriangles = 40;          // stop at this many live triangles (or when nothing is legal)
    float maxNormalDeviation = 80.0f;  // degrees a face normal may turn in one collapse
    bool frameScheduling = true;       // defer collapses that cannot join the current frame
    // Frame closing (see FrameDecimater in simplify.cpp): with w the cost of
    // the cheapest collapse waiting for the next frame and c = (start
    // triangles / live triangles)^toleranceGrowth, the frame closes when the
    // cheapest collapse that could join it costs more than
    // w * (1 + frameTolerance * c) + frameSlack * c, once it has removed
    // a minimum share of its starting triangles. Costs are error^(1/4) relative
    // to the bounding box. A negative tolerance never closes a frame early (nor
    // does frameLead then).
    float frameTolerance = 0.3f;
    float frameSlack = 0.002f;
    float toleranceGrowth = 0.25f;
    float frameMinShare = 0.09f;        // at the full mesh
    float frameMinShareCoarse = 0.28f;  // towards no triangles (linear in between)
    // A frame also closes as soon as more collapses cheaper than the next one it could
    // take wait for the next frame than frameLead x (live triangles / 2): it may not run
    // further ahead of the plain cost order than that share of the mesh. Negative: off.
    float frameLead = 0.35f;
};

// Leaves `seq` without groups (baseTriangles = startTriangles) when no edge can be
// collapsed; fails only when the welded mesh cannot be simplified at all.
int PrepSimplify(const PrepMesh& mesh, const PrepWeld& weld, const PrepSimplifyOptions& opt, PrepSequence& seq,
                 PrepError& err);

// Replays collapse groups on the copy-level triangles. Triangles keep their
// number while alive; a changed triangle dies and its new version gets a
// fresh number at the end.
struct PrepReplay {
    std::vector<std::array<uint32_t, 3>> tri;
    std::vector<char> alive;
    std::vector<std::vector<int>> weldTris;  // per welded vertex, triangle numbers (dead ones included)
    const PrepWeld* weld = nullptr;
    int liveCount = 0;

    void init(const PrepMesh& mesh, const PrepWeld& w);
    // Live triangles that the group touches (they all hold weldFrom), ascending.
    void affected(const PrepCollapseGroup& g, std::vector<int>& out) const;
    // Applies the group: `touched` receives the triangles that leave (removed
    // or changed), `created` the numbers of the new versions (same order as
    // the changed ones among `touched`). Either may be null.
    void apply(const PrepCollapseGroup& g, std::vector<int>* touched, std::vector<int>* created);
    // Live triangles in number order.
    std::vector<int> live() const;
};
