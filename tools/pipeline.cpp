#include "tools/pipeline.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/tank.h"

int PrepBuild(const PrepOptions& opt, PrepResult& res, PrepError& err) {
    PrepMesh mesh;
    if (opt.input.empty()) {
        PrepBuildTank(mesh);
    } else if (PrepReadMeshFile(opt.input.c_str(), mesh, err)) {
        return 1;
    }
    return PrepBuildFromMesh(opt, mesh, res, err);
}

int PrepBuildFromMesh(const PrepOptions& opt, const PrepMesh& mesh, PrepResult& res, PrepError& err) {
    res = PrepResult();
    if (opt.levels < 6 || opt.levels > 10) PREP_FAIL(err, "--levels must be between 6 and 10 (got %d)", opt.levels);
    res.mesh = mesh;
    if (res.mesh.nrm.size() != res.mesh.pos.size()) PrepComputeNormals(res.mesh);
    if (PrepWeldMesh(res.mesh, res.weld, err)) return 1;
    if (res.mesh.vertexCount() >= 65536)
        PREP_FAIL(err, "mesh has %d vertices (hard-edge copies included); at most 65535 fit 16-bit indices",
                  res.mesh.vertexCount());
    PrepSimplifyOptions so;
    so.targetTriangles = opt.baseTriangles;
    so.frameScheduling = opt.frameScheduling;
    so.frameTolerance = opt.frameTolerance;
    so.frameSlack = opt.frameSlack;
    so.toleranceGrowth = opt.toleranceGrowth;
    so.frameMinShare = opt.frameMinShare;
    so.frameMinShareCoarse = opt.frameMinShareCoarse;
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
