/*
 * Turns a mesh, read from a file or built in, into the in-memory tables of both model formats and
 * writes them to disk. PrepBuild obtains the mesh and hands it to PrepBuildFromMesh, which runs
 * the stages in a fixed order, each working on what the one before left in the PrepResult.
 * PrepBuildFullDetail is a shorter route that skips simplification and fills one frame by hand.
 * Building touches no output file; the two write functions take a finished result and share
 * WriteFileSet, so a build must have succeeded before either is called.
 */
#include "tools/pipeline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <meshoptimizer.h>

#include "lod/format/swpm_format.h"
#include "tools/tank.h"

namespace {

// Makes `dir` and any missing folder above it.
int MakeDirectories(const std::string& dir, PrepError& err) {
    // Each prefix that ends at a slash or at the end of the string is handled in turn, so "a/b"
    // makes "a" and then "a/b". Starting at 1 keeps the prefix from being empty when the path
    // begins with a slash.
    for (size_t p = 1; p <= dir.size(); ++p) {
        if (p < dir.size() && dir[p] != '/') continue;
        const std::string part = dir.substr(0, p);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                PREP_FAIL(err, "cannot make the output folder: \"%s\" is not a folder", part.c_str());
            continue;
        }
        // EEXIST is accepted because another process may make the same folder between the stat and
        // this call.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            PREP_FAIL(err, "cannot make the output folder \"%s\": %s", part.c_str(), std::strerror(errno));
    }
    return 0;
}

}  // namespace

// Reads into a local mesh rather than res.mesh, because PrepBuildFromMesh clears res before it
// copies its input.
int PrepBuild(const PrepOptions& opt, PrepResult& res, PrepError& err) {
    PrepMesh mesh;
    PrepReadStats read;
    if (opt.input.empty()) {
        PrepBuildTank(mesh);
    } else if (PrepReadMeshFile(opt.input.c_str(), mesh, read, err)) {
        // The text is copied first because the new message, which quotes it, is written into the
        // same err.
        const PrepError cause = err;
        PREP_FAIL(err, "\"%s\": %s", opt.input.c_str(), cause.text);
    }
    if (PrepBuildFromMesh(opt, mesh, res, err)) {
        if (opt.input.empty()) return 1;
        const PrepError cause = err;
        PREP_FAIL(err, "\"%s\": %s", opt.input.c_str(), cause.text);
    }
    // Set only now, since PrepBuildFromMesh starts by resetting res and would wipe the source and
    // the read statistics.
    res.summary.source = opt.input;
    res.summary.read = read;
    return 0;
}

// Every stage changes res in place and the first failure returns 1, leaving res partly filled. The
// mesh passed in must not be res.mesh, which the reset on entry would empty.
int PrepBuildFromMesh(const PrepOptions& opt, const PrepMesh& mesh, PrepResult& res, PrepError& err) {
    res = PrepResult();
    if (opt.levels < 6 || opt.levels > 10) PREP_FAIL(err, "--levels must be between 6 and 10 (got %d)", opt.levels);
    // A finest of 0 means no limit was asked for and skips the check. Otherwise equality fails
    // too: with a base of 40, a finest of 40 would leave nothing to collapse.
    if (opt.finest > 0 && opt.finest <= opt.simplify.targetTriangles)
        PREP_FAIL(err, "--finest (%d) must be above --base (%d)", opt.finest, opt.simplify.targetTriangles);
    PrepSummary& sum = res.summary;
    res.mesh = mesh;
    // Counted before the repair, so the summary shows the input as it was handed over.
    sum.inputVertices = mesh.vertexCount();
    sum.inputTriangles = mesh.triangleCount();
    PrepRepairMesh(res.mesh, sum.repair);
    if (res.mesh.tris.empty())
        PREP_FAIL(err, "no triangle is left after dropping %d degenerate, %d zero-area and %d repeated ones",
                  sum.repair.degenerate, sum.repair.zeroArea, sum.repair.duplicate);
    // Normals are kept only when there is one for each position; any other count has them computed
    // anew.
    if (res.mesh.nrm.size() != res.mesh.pos.size()) PrepComputeNormals(res.mesh);
    if (PrepFitMesh(res.mesh, opt.finest, sum.fit, err)) return 1;
    if (PrepWeldMesh(res.mesh, res.weld, err)) return 1;
    // Tested after the fit and the weld, on the vertex list that gets written: 65535 vertices
    // pass, 65536 do not.
    if (res.mesh.vertexCount() >= 65536)
        PREP_FAIL(err, "mesh has %d vertices (hard-edge copies included); at most 65535 fit 16-bit indices",
                  res.mesh.vertexCount());
    for (char l : res.weld.locked) sum.lockedVertices += l ? 1 : 0;
    if (PrepSimplify(res.mesh, res.weld, opt.simplify, res.seq, err)) return 1;
    // Has to come before both builders below, which read the same sequence.
    PrepAddVanishingCopies(res.mesh, res.weld, res.seq);
    if (PrepBuildSwpm(res.mesh, res.weld, res.seq, res.swpm, err)) return 1;
    if (PrepBuildDlod(res.mesh, res.weld, res.seq, opt.levels, res.dlod, err)) return 1;
    // PrepBuildDlod leaves out a level that would not be coarser than the one before it, so asking
    // for 8 levels can yield fewer, and the count is checked again on the result.
    if (res.dlod.levels.size() < 6)
        PREP_FAIL(err, "only %zu distinct levels between %d and %d triangles; at least 6 are needed",
                  res.dlod.levels.size(), res.seq.startTriangles, res.seq.baseTriangles);
    return 0;
}

namespace {

// Writes a file set under temporary names "<dir>/.tmp<pid>.<name>", then renames them all,
// so that a failed run leaves no half-written set behind. The folder is made when missing.
int WriteFileSet(const PrepOptions& opt, const char* const* names, int count,
                 const std::function<int(const std::string& tmpBase, PrepError& err)>& write, PrepError& err) {
    // The temporary files lie in the output folder itself, which keeps each rename within one file
    // system. The process id in their names keeps two runs that share a folder apart.
    const std::string dir = opt.outDir.empty() ? std::string(".") : opt.outDir;
    if (MakeDirectories(dir, err)) return 1;
    char tag[64];
    std::snprintf(tag, sizeof(tag), ".tmp%ld.", long(getpid()));
    // Tries every name, written or not; removing a file that does not exist merely fails, and the
    // result is ignored.
    auto cleanup = [&]() {
        for (int i = 0; i < count; ++i) std::remove((dir + "/" + tag + names[i]).c_str());
    };
    if (write(dir + "/" + tag, err)) {
        cleanup();
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const std::string from = dir + "/" + tag + names[i], to = dir + "/" + names[i];
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            // The message is formatted before the cleanup, whose remove calls could change errno.
            std::snprintf(err.text, sizeof(err.text), "cannot rename \"%s\" to \"%s\": %s", from.c_str(), to.c_str(),
                          std::strerror(errno));
            cleanup();
            return 1;
        }
    }
    return 0;
}

}  // namespace

int PrepWriteAll(const PrepOptions& opt, const PrepResult& res, PrepError& err) {
    // These must be exactly the names the callback below produces after its prefix, since
    // WriteFileSet renames by this list. PrepWriteDlodFiles, for one, appends "dlod.txt" and
    // "ds.txt" to "t72d_".
    static const char* kNames[6] = {"t72_vb.txt",  "t72_s.txt",     "t72_e.txt",
                                    "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};
    return WriteFileSet(
        opt, kNames, 6,
        [&](const std::string& tmp, PrepError& e) {
            // The chain stops at the first writer that returns nonzero, so e keeps the text of
            // that failure.
            return PrepWriteVertexFile(tmp + "t72_vb.txt", res.mesh, false, e) ||
                   PrepWriteSequenceFiles(tmp + "t72_", res.swpm, e) ||
                   PrepWriteVertexFile(tmp + "t72d_vb.txt", res.mesh, true, e) ||
                   PrepWriteDlodFiles(tmp + "t72d_", res.dlod, res.seq, res.mesh.vertexCount(), e);
        },
        err);
}

// Unlike PrepBuildFromMesh this neither repairs nor fits the mesh, so one with too many vertices
// fails at the 16-bit check instead of being reduced.
int PrepBuildFullDetail(const PrepOptions& opt, PrepResult& res, PrepError& err) {
    res = PrepResult();
    PrepReadStats read;
    if (opt.input.empty()) {
        PrepBuildTank(res.mesh);
    } else if (PrepReadMeshFile(opt.input.c_str(), res.mesh, read, err)) {
        const PrepError cause = err;
        PREP_FAIL(err, "\"%s\": %s", opt.input.c_str(), cause.text);
    }
    if (res.mesh.nrm.size() != res.mesh.pos.size()) PrepComputeNormals(res.mesh);
    if (PrepWeldMesh(res.mesh, res.weld, err)) return 1;
    if (res.mesh.vertexCount() >= 65536)
        PREP_FAIL(err, "mesh has %d vertices (hard-edge copies included); at most 65535 fit 16-bit indices",
                  res.mesh.vertexCount());
    // The whole mesh in vertex-cache order, cut into steps of at most 170 triangles that
    // leave the window at its front and join it again at its back: every window of the one
    // frame is the whole mesh.
    std::vector<unsigned> idx(res.mesh.tris.begin(), res.mesh.tris.end()), order(idx.size());
    meshopt_optimizeVertexCacheFifo(order.data(), idx.data(), idx.size(), size_t(res.mesh.vertexCount()), 36);
    const size_t kStepTriangles = SWPM_MAX_STEP_TRIANGLES;
    PrepSwFrame frame;
    // The last step takes what remains: 400 triangles give steps of 170, 170 and 60.
    for (size_t t = 0; t < order.size() / 3; t += kStepTriangles) {
        PrepSwStep st;
        for (size_t k = t; k < std::min(order.size() / 3, t + kStepTriangles); ++k)
            st.s.push_back({order[3 * k], order[3 * k + 1], order[3 * k + 2]});
        // The same triangles leave and join within one step, which is what keeps every window
        // complete.
        st.e = st.s;
        frame.steps.push_back(std::move(st));
    }
    res.swpm.frames.push_back(std::move(frame));
    PrepOrderStepsForLoader(res.swpm);
    // One record more than there are steps, so three steps give four records.
    res.swpm.records = int(res.swpm.frames[0].steps.size()) + 1;
    res.swpm.emptyRecords = res.swpm.records;
    return 0;
}

int PrepWriteFullDetail(const PrepOptions& opt, const PrepResult& res, PrepError& err) {
    static const char* kNames[3] = {"t72_vb.txt", "t72_s.txt", "t72_e.txt"};
    return WriteFileSet(
        opt, kNames, 3,
        [&](const std::string& tmp, PrepError& e) {
            return PrepWriteVertexFile(tmp + "t72_vb.txt", res.mesh, false, e) ||
                   PrepWriteSequenceFiles(tmp + "t72_", res.swpm, e);
        },
        err);
}
