// The whole preparation: input (default tank or a mesh file), repair, fitting to 16-bit
// indices, welding, simplification, both file sets. Files are written under temporary
// names in the output directory (made when missing) and renamed once all six are
// complete.
#pragma once

#include <string>

#include "tools/dlod_write.h"
#include "tools/mesh_fit.h"
#include "tools/mesh_read.h"
#include "tools/mesh_repair.h"
#include "tools/simplify.h"
#include "tools/swpm_write.h"

struct PrepOptions {
    std::string input;  // empty: the default tank
    std::string outDir = ".";
    int levels = 8;  // discrete levels, 6 to 10
    int finest = 0;  // > 0: simplify the input to at most this many triangles first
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
};

struct PrepResult {
    PrepMesh mesh;  // output vertices (copies) and the full triangle list
    PrepWeld weld;
    PrepSequence seq;  // final collapse order
    PrepSwpm swpm;
    PrepDlod dlod;
    PrepSummary summary;
};

// Builds everything in memory (no files). A failure's text begins with the mesh file's
// name in quotes when there is one.
int PrepBuild(const PrepOptions& opt, PrepResult& res, PrepError& err);
// The same from a mesh already in memory (opt.input is not read).
int PrepBuildFromMesh(const PrepOptions& opt, const PrepMesh& mesh, PrepResult& res, PrepError& err);
// Writes the six files of a built result.
int PrepWriteAll(const PrepOptions& opt, const PrepResult& res, PrepError& err);

// The "full detail" model of the same mesh: sliding-window files of one frame whose
// windows all show the whole mesh (steps without a collapse, each leaving the window at its
// front and joining it again at its back), for measuring what the level of detail saves.
// Only the three sliding-window files are written.
int PrepBuildFullDetail(const PrepOptions& opt, PrepResult& res, PrepError& err);
int PrepWriteFullDetail(const PrepOptions& opt, const PrepResult& res, PrepError& err);
