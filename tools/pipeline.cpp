#include "tools/pipeline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/tank.h"

namespace {

// Makes `dir` and any missing folder above it.
int MakeDirectories(const std::string& dir, PrepError& err) {
    for (size_t p = 1; p <= dir.size(); ++p) {
        if (p < dir.size() && dir[p] != '/') continue;
        const std::string part = dir.substr(0, p);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                PREP_FAIL(err, "cannot make the output folder: \"%s\" is not a folder", part.c_str());
            continue;
        }
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            PREP_FAIL(err, "cannot make the output folder \"%s\": %s", part.c_str(), std::strerror(errno));
    }
    return 0;
}

}  // namespace

int PrepBuild(const PrepOptions& opt, PrepResult& res, PrepError& err) {
    PrepMesh mesh;
    PrepReadStats read;
    if (opt.input.empty()) {
        PrepBuildTank(mesh);
    } else if (PrepReadMeshFile(opt.input.c_str(), mesh, read, err)) {
        const PrepError cause = err;
        PREP_FAIL(err, "\"%s\": %s", opt.input.c_str(), cause.text);
    }
    if (PrepBuildFromMesh(opt, mesh, res, err)) {
        if (opt.input.empty()) return 1;
        const PrepError cause = err;
        PREP_FAIL(err, "\"%s\": %s", opt.input.c_str(), cause.text);
    }
    res.summary.source = opt.input;
    res.summary.read = read;
    return 0;
}

int PrepBuildFromMesh(const PrepOptions& opt, const PrepMesh& mesh, PrepResult& res, PrepError& err) {
    res = PrepResult();
    if (opt.levels < 6 || opt.levels > 10) PREP_FAIL(err, "--levels must be between 6 and 10 (got %d)", opt.levels);
    if (opt.finest > 0 && opt.finest <= opt.baseTriangles)
        PREP_FAIL(err, "--finest (%d) must be above --base (%d)", opt.finest, opt.baseTriangles);
    PrepSummary& sum = res.summary;
    res.mesh = mesh;
    sum.inputVertices = mesh.vertexCount();
    sum.inputTriangles = mesh.triangleCount();
    PrepRepairMesh(res.mesh, sum.repair);
    if (res.mesh.tris.empty())
        PREP_FAIL(err, "no triangle is left after dropping %d degenerate, %d zero-area and %d repeated ones",
                  sum.repair.degenerate, sum.repair.zeroArea, sum.repair.duplicate);
    if (res.mesh.nrm.size() != res.mesh.pos.size()) PrepComputeNormals(res.mesh);
    if (PrepFitMesh(res.mesh, opt.finest, sum.fit, err)) return 1;
    if (PrepWeldMesh(res.mesh, res.weld, err)) return 1;
    if (res.mesh.vertexCount() >= 65536)
        PREP_FAIL(err, "mesh has %d vertices (hard-edge copies included); at most 65535 fit 16-bit indices",
                  res.mesh.vertexCount());
    for (char l : res.weld.locked) sum.lockedVertices += l ? 1 : 0;
    PrepSimplifyOptions so;
    so.targetTriangles = opt.baseTriangles;
    so.frameScheduling = opt.frameScheduling;
    so.frameTolerance = opt.frameTolerance;
    so.frameSlack = opt.frameSlack;
    so.toleranceGrowth = opt.toleranceGrowth;
    so.frameMinShare = opt.frameMinShare;
    so.frameMinShareCoarse = opt.frameMinShareCoarse;
    so.frameLead = opt.frameLead;
    if (PrepSimplify(res.mesh, res.weld, so, res.seq, err)) return 1;
    PrepAddVanishingCopies(res.mesh, res.weld, res.seq);
    if (PrepBuildSwpm(res.mesh, res.weld, res.seq, res.swpm, err)) return 1;
    if (PrepBuildDlod(res.mesh, res.weld, res.seq, opt.levels, res.dlod, err)) return 1;
    if (res.dlod.levels.size() < 6)
        PREP_FAIL(err, "only %zu distinct levels between %d and %d triangles; at least 6 are needed",
                  res.dlod.levels.size(), res.seq.startTriangles, res.seq.baseTriangles);
    return 0;
}

int PrepWriteAll(const PrepOptions& opt, const PrepResult& res, PrepError& err) {
    static const char* kNames[6] = {"t72_vb.txt",  "t72_s.txt",     "t72_e.txt",
                                    "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};
    const std::string dir = opt.outDir.empty() ? std::string(".") : opt.outDir;
    if (MakeDirectories(dir, err)) return 1;
    char tag[64];
    std::snprintf(tag, sizeof(tag), ".tmp%ld.", long(getpid()));
    // temporary names: "<dir>/.tmp<pid>.t72_vb.txt" and so on
    const std::string swBase = dir + "/" + tag + "t72_", dBase = dir + "/" + tag + "t72d_";
    auto cleanup = [&]() {
        for (const char* n : kNames) std::remove((dir + "/" + tag + n).c_str());
    };
    if (PrepWriteVertexFile(swBase + "vb.txt", res.mesh, false, err) || PrepWriteSequenceFiles(swBase, res.swpm, err) ||
        PrepWriteVertexFile(dBase + "vb.txt", res.mesh, true, err) ||
        PrepWriteDlodFiles(dBase, res.dlod, res.seq, res.mesh.vertexCount(), err)) {
        cleanup();
        return 1;
    }
    for (const char* n : kNames) {
        const std::string from = dir + "/" + tag + n, to = dir + "/" + n;
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            std::snprintf(err.text, sizeof(err.text), "cannot rename \"%s\" to \"%s\": %s", from.c_str(), to.c_str(),
                          std::strerror(errno));
            cleanup();
            return 1;
        }
    }
    return 0;
}
