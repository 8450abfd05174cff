// Figures of a prepared model, measured on the triangles in the order the
// programs draw them: the sliding-window files are read back through the
// programs' own file reader, and the discrete levels are taken as written. Geometric error: points sampled uniformly by
// area (fixed seed) on the original surface and on the simplified one, each measured to the nearest point of the other
// surface; Hausdorff = the largest of those distances, RMS over all samples of both sides.
#pragma once

#include <string>

#include "tools/prep/pipeline.h"
#include "tools/prep/readback.h"

struct PrepErrorFigure {
    int percent = 0;
    int ourTriangles = 0, refTriangles = 0;
    double ourHausdorff = 0, ourRms = 0, refHausdorff = 0, refRms = 0;
};
struct PrepAcmrFigure {
    std::string what;
    int triangles = 0;
    double ours = 0, meshopt = 0;
};
struct PrepReport {
    int vertices = 0, finestTriangles = 0, coarsestTriangles = 0;
    int collapses = 0, copyCollapses = 0, frames = 0, records = 0, emptyRecords = 0;
    long totalIndices = 0;
    double indexRatio = 0;
    std::vector<PrepAcmrFigure> acmr;
    std::vector<PrepErrorFigure> error;
    double diagonal = 0;
    std::string swpmSource;  // which reader replayed the files
};

// Measures `res`, whose files were written to opt.outDir.
int PrepMeasure(const PrepOptions& opt, const PrepResult& res, PrepReport& rep, PrepError& err);
std::string PrepFormatText(const PrepReport& rep);
// `prepare`, when given, is a JSON object added as the member "prepare".
std::string PrepFormatJson(const PrepReport& rep, const std::string& prepare = std::string());

// Symmetric surface distance between two triangle sets over shared-format
// positions (3 floats per vertex).
void PrepSurfaceError(const std::vector<float>& posA, const std::vector<uint32_t>& trisA,
                      const std::vector<float>& posB, const std::vector<uint32_t>& trisB, int samples,
                      double& hausdorff, double& rms);
