// The whole preparation: input (default tank or a mesh file), repair, fitting to 16-bit
// indices, welding, simplification, both file sets. Files are written under temporary
// names in the output directory (made when missing) and renamed once all six are
// complete.
#pragma once

#include <string>

#include "tools/prep/dlod_write.h"
#include "tools/prep/mesh_fit.h"
#include "tools/prep/mesh_read.h"
#include "tools/prep/mesh_repair.h"
#include "tools/prep/simplify.h"
#include "tools/prep/swpm_write.h"

struct PrepOptions {
    std::string input;  // empty: the default tank
    std::string outDir = ".";
    int levels = 8;  // discrete levels, 6 to 10
    int finest = 0;  // > 0: simplify the input to at most this many triangles first
    int up = 0;      // the file's axis that points up (+-1, 2, 3 for x, y, z); 0: its format's
    // the decimation: where it stops (--base is targetTriangles), frame scheduling and closing
    PrepSimplifyOptions simplify;
};

// What a run read, repaired and fitted (the summary the tool prints).
struct PrepSummary {
    std::string source;                         // the mesh file; empty for the default tank
    PrepReadStats read;                         // only for a mesh file
    int inputVertices = 0, inputTriangles = 0;  // handed to the preparation (after triangulation)
    PrepRepairStats repair;
    PrepFitStats fit;
    int lockedVertices = 0;
    int up = 3;                                  // the file's up axis that was turned to +Z
    bool upAsked = false;                        // given with --up (else the format's)
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};  // the bounding box of the prepared mesh
    std::vector<std::string> notes;              // what was left out, and the mesh's size when far from the tank's
    std::string note;                            // what the summary says about an unusual model (empty: nothing)
};

struct PrepResult {
    PrepMesh mesh;  // output vertices (copies) and the full triangle list
    PrepWeld weld;
    PrepSequence seq;  // final collapse order
    PrepSwpm swpm;
    PrepDlod dlod;
    PrepSummary summary;
};

// Builds everything in memory (no files). The mesh is turned so that its up axis (opt.up,
// else its format's) is +Z; its bounding box is in the summary, with a note when its
// longest side is less than a quarter or more than four times the built-in tank's
// length (the field is made for that). A failure's text begins with the mesh file's
// name in quotes when there is one. A mesh already at or below the base triangle count, or
// one of which no edge can be collapsed, gets a whole-mesh model (as the full-detail one
// below) and a note in the summary; so does a sequence with fewer distinct levels than
// asked for (the levels it has are written).
int PrepBuild(const PrepOptions& opt, PrepResult& res, PrepError& err);
// The same from a mesh already in memory (opt.input is not read).
int PrepBuildFromMesh(const PrepOptions& opt, const PrepMesh& mesh, PrepResult& res, PrepError& err);
// The first half of that: repair, normals, fitting to 16-bit indices and welding. Both
// models are drawn from the mesh this leaves in res.mesh; res.seq, swpm and dlod stay empty.
int PrepPrepareMesh(const PrepOptions& opt, const PrepMesh& mesh, PrepResult& res, PrepError& err);
// Writes the six files of a built result into opt.outDir / `dir` (made when missing).
int PrepWriteAll(const PrepOptions& opt, const PrepResult& res, PrepError& err);
int PrepWriteModel(const std::string& dir, const PrepResult& res, PrepError& err);

// A model without level of detail of res.mesh: no collapse; the sliding-window files hold
// one frame whose windows all show the whole mesh (steps without a collapse, each leaving
// the window at its front and joining it again at its back), the discrete-level files one
// level, the whole mesh, and an empty history. Replaces res.seq, res.swpm and res.dlod.
void PrepMakeWholeMesh(PrepResult& res);
// The "full detail" model of a built result, for measuring what the level of detail
// saves: the same vertices (the vertex files are byte for byte the level-of-detail
// model's) as a whole-mesh model.
PrepResult PrepFullDetailOf(const PrepResult& res);
// Reads and prepares opt.input (or the default tank) into a whole-mesh model directly.
int PrepBuildFullDetail(const PrepOptions& opt, PrepResult& res, PrepError& err);
