// Repair of a user's triangle list before preparation, and the fans that the welded
// topology is built from.
//
// Contract:
//  - Positions weld when they are bit-identical (-0 and +0 are one position).
//  - Fans: around each position, the triangle corners joined through edges that exactly
//    two triangles share with opposite directions. An edge used by three or more
//    triangles, or by two in the same direction, joins nothing (non-manifold). A
//    position whose corners form several fans becomes several welded vertices, one per
//    fan; all of them are locked (the border there never moves). A triangle that would
//    still give two welded vertices one edge twice is cut loose. Fan numbers: the first
//    fan of position p is p, further fans are numbered from the position count up, in
//    corner order, so that a manifold mesh keeps its position numbers.
//  - PrepRepairMesh drops triangles with two corners at one position, with three
//    positions on one line, and repeats of an earlier triangle (same positions, same
//    winding); gives every vertex that two fans share a copy per fan; joins copies
//    that are alike (one fan and, when the mesh has normals, the same normal); joins
//    the two corners of one fan on either side of an edge whose normals differ by less
//    than the crease angle (a flat-shaded mesh, or one whose every corner is its own
//    vertex, is welded to its creases), a vertex so joined getting the mean of their
//    normals; drops vertices that no triangle uses. A mesh with neither repeated
//    vertices nor normals split below the crease angle comes out unchanged. It cannot
//    fail.
//  - Everything allocates in proportion to the mesh; nothing is kept between calls.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/prep/prep_mesh.h"

// Two corners of a fan whose normals are closer than this angle are one vertex: the
// cosine of 45 degrees.
constexpr double PREP_CREASE_COS = 0.70710678118;

struct PrepRepairStats {
    int degenerate = 0;        // two corners at one position
    int zeroArea = 0;          // three positions on one line
    int duplicate = 0;         // the same positions in the same winding as an earlier triangle
    int nonManifoldEdges = 0;  // edges joined by no pair: three or more triangles, or two in one direction
    int splitPositions = 0;    // positions whose triangles form two or more fans
    int detached = 0;          // triangles cut loose so that no welded edge is used twice
    int addedCopies = 0;       // vertices copied because two fans used them
    int mergedCopies = 0;      // alike copies joined into one vertex
    int smoothedCopies = 0;    // copies joined across an edge flatter than the crease angle
    int parts = 0;             // loose parts: triangles connected through shared positions
};

struct PrepFans {
    std::vector<int> cornerFan;  // per corner of the triangle list (3 per triangle)
    std::vector<int> fanPos;     // per fan: its position
    std::vector<char> locked;    // per fan: its position has other fans
    int positions = 0;
    int nonManifoldEdges = 0, splitPositions = 0, detached = 0;
};

// Welds bit-identical positions: `posOf` per vertex, `weldedPos` three floats per
// position (first appearance order). Returns the position count.
int PrepWeldPositions(const std::vector<float>& pos, std::vector<int>& posOf, std::vector<float>& weldedPos);

// Fans of a triangle list given in position numbers.
void PrepFindFans(const std::vector<uint32_t>& posTris, int positionCount, PrepFans& fans);

void PrepRepairMesh(PrepMesh& mesh, PrepRepairStats& stats);
