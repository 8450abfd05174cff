#include "tools/prep/pipeline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <meshoptimizer.h>

#include "lod/format/swpm_format.h"
#include "tools/prep/tank.h"

namespace {

// Makes `dir` and any missing folder above it.
int MakeDirectories(const std::string& dir, PrepError& err) {
    // Each prefix that ends before a slash or at the end of the text is handled in turn, parents
    // first: "out/a" gives "out", then "out/a". Starting at 1 keeps a leading slash from giving an
    // empty name.
    for (size_t p = 1; p <= dir.size(); ++p) {
        if (p < dir.size() && dir[p] != '/') continue;
        const std::string part = dir.substr(0, p);
        struct stat st;
        if (stat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                PREP_FAIL(err, "cannot make the output folder: \"%s\" is not a folder", part.c_str());
            continue;
        }
        // EEXIST is no failure: another process may make the folder between the stat and this
        // call.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            PREP_FAIL(err, "cannot make the output folder \"%s\": %s", part.c_str(), std::strerror(errno));
    }
    return 0;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // A longer text is cut to 511 characters, since vsnprintf keeps room for the closing zero.
    char buf[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    return buf;
}

// The built-in tank's longest side, the size the field is made for.
double TankLength() {
    static const double length = [] {
        PrepMesh tank;
        PrepBuildTank(tank);
        float lo[3] = {tank.pos[0], tank.pos[1], tank.pos[2]}, hi[3] = {lo[0], lo[1], lo[2]};
        for (size_t v = 0; v + 2 < tank.pos.size(); v += 3)
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], tank.pos[v + size_t(i)]);
                hi[i] = std::max(hi[i], tank.pos[v + size_t(i)]);
            }
        return std::max({double(hi[0]) - lo[0], double(hi[1]) - lo[1], double(hi[2]) - lo[2]});
    }();
    return length;
}

// The input (the default tank or the mesh file) through `prepare`; a failure names the file.
int ReadAndPrepare(const PrepOptions& opt, PrepResult& res, PrepError& err,
                   int (*prepare)(const PrepOptions&, const PrepMesh&, PrepResult&, PrepError&)) {
    PrepMesh mesh;
    PrepReadStats read;
    if (opt.input.empty()) {
        PrepBuildTank(mesh);
    } else if (PrepReadMeshFile(opt.input.c_str(), mesh, read, err)) {
        const PrepError cause = err;
        PREP_FAIL(err, "\"%s\": %s", opt.input.c_str(), cause.text);
    }
    const int up = opt.up != 0 ? opt.up : read.up;
    PrepTurnUp(mesh, up);
    if (prepare(opt, mesh, res, err)) {
        if (opt.input.empty()) return 1;
        const PrepError cause = err;
        PREP_FAIL(err, "\"%s\": %s", opt.input.c_str(), cause.text);
    }
    PrepSummary& sum = res.summary;
    sum.source = opt.input;
    sum.read = read;
    sum.up = up;
    sum.upAsked = opt.up != 0;
    sum.notes = read.notes;
    const PrepMesh& m = res.mesh;
    for (int i = 0; i < 3; ++i) {
        sum.lo[i] = m.pos.empty() ? 0.0f : m.pos[size_t(i)];
        sum.hi[i] = sum.lo[i];
    }
    for (size_t v = 0; v + 2 < m.pos.size(); v += 3)
        for (int i = 0; i < 3; ++i) {
            sum.lo[i] = std::min(sum.lo[i], m.pos[v + size_t(i)]);
            sum.hi[i] = std::max(sum.hi[i], m.pos[v + size_t(i)]);
        }
    const double longest =
        std::max({double(sum.hi[0]) - sum.lo[0], double(sum.hi[1]) - sum.lo[1], double(sum.hi[2]) - sum.lo[2]});
    const double tank = TankLength();
    if (!opt.input.empty() && (longest < tank / 4 || longest > tank * 4))
        sum.notes.push_back(
            Format("its longest side is %.3g long, the built-in tank's %.1f m, the size "
                   "the field is made for: every tank's level of detail shifts (scale the "
                   "mesh to metres to compare it with the tank)",
                   longest, tank));
    return 0;
}

}  // namespace

int PrepBuild(const PrepOptions& opt, PrepResult& res, PrepError& err) {
    return ReadAndPrepare(opt, res, err, PrepBuildFromMesh);
}

int PrepPrepareMesh(const PrepOptions& opt, const PrepMesh& mesh, PrepResult& res, PrepError& err) {
    // Clears what an earlier run left in the result. `mesh` must therefore not be res.mesh itself,
    // which would be emptied here before it is copied below.
    res = PrepResult();
    if (opt.levels < 6 || opt.levels > 10) PREP_FAIL(err, "--levels must be between 6 and 10 (got %d)", opt.levels);
    // A finest count of 0 or less switches this limit off. Otherwise it must leave something to
    // simplify: with a base of 500, a finest of 500 is refused and 501 passes.
    if (opt.finest > 0 && opt.finest <= opt.simplify.targetTriangles)
        PREP_FAIL(err, "--finest (%d) must be above --base (%d)", opt.finest, opt.simplify.targetTriangles);
    PrepSummary& sum = res.summary;
    res.mesh = mesh;
    // The counts come from the untouched input, so the summary can set them against what the
    // repair and the fitting left.
    sum.inputVertices = mesh.vertexCount();
    sum.inputTriangles = mesh.triangleCount();
    PrepRepairMesh(res.mesh, sum.repair);
    if (res.mesh.tris.empty())
        PREP_FAIL(err, "no triangle is left after dropping %d degenerate, %d zero-area and %d repeated ones",
                  sum.repair.degenerate, sum.repair.zeroArea, sum.repair.duplicate);
    // Normals from the input are kept only when there is one for each position; otherwise the
    // whole array is computed anew.
    if (res.mesh.nrm.size() != res.mesh.pos.size()) PrepComputeNormals(res.mesh);
    if (PrepFitMesh(res.mesh, opt.finest, sum.fit, err)) return 1;
    if (PrepWeldMesh(res.mesh, res.weld, err)) return 1;
    // Tested after welding, on the final count of this stage. With 65535 vertices the highest
    // index is 65534.
    if (res.mesh.vertexCount() >= 65536)
        PREP_FAIL(err, "mesh has %d vertices (hard-edge copies included); at most 65535 fit 16-bit indices",
                  res.mesh.vertexCount());
    for (char l : res.weld.locked) sum.lockedVertices += l ? 1 : 0;
    return 0;
}

int PrepBuildFromMesh(const PrepOptions& opt, const PrepMesh& mesh, PrepResult& res, PrepError& err) {
    if (PrepPrepareMesh(opt, mesh, res, err)) return 1;
    PrepSummary& sum = res.summary;
    const int triangles = res.mesh.triangleCount();
    // Equality counts as coarse too: at exactly the base count the simplifier would have nothing
    // to remove.
    if (triangles <= opt.simplify.targetTriangles) {
        sum.note = Format(
            "the mesh is already coarse (%d triangles, --base %d): no level of detail, every window and "
            "level is the whole mesh",
            triangles, opt.simplify.targetTriangles);
        PrepMakeWholeMesh(res);
        return 0;
    }
    if (PrepSimplify(res.mesh, res.weld, opt.simplify, res.seq, err)) return 1;
    // An empty sequence is a usable outcome and not an error; the note names locked vertices as a
    // cause only when there are some.
    if (res.seq.groups.empty()) {
        if (sum.lockedVertices > 0)
            sum.note = Format(
                "no edge of the %d-triangle mesh can be collapsed (%d of its %d vertices are locked where the "
                "surface is kept apart): no level of detail, every window and level is the whole mesh",
                triangles, sum.lockedVertices, res.weld.count);
        else
            sum.note = Format(
                "no edge of the %d-triangle mesh can be collapsed: no level of detail, every window and "
                "level is the whole mesh",
                triangles);
        PrepMakeWholeMesh(res);
        return 0;
    }
    // Runs ahead of both builders, so that the two file sets are made from the same mesh and
    // sequence.
    PrepAddVanishingCopies(res.mesh, res.weld, res.seq);
    if (PrepBuildSwpm(res.mesh, res.weld, res.seq, res.swpm, err)) return 1;
    if (PrepBuildDlod(res.mesh, res.weld, res.seq, opt.levels, res.dlod, err)) return 1;
    // Fewer levels than asked for is reported in the note, and the build still succeeds.
    if (int(res.dlod.levels.size()) < opt.levels)
        sum.note = Format("only %zu distinct levels between %d and %d triangles (%d asked for)", res.dlod.levels.size(),
                          res.seq.startTriangles, res.seq.baseTriangles, opt.levels);
    return 0;
}

// Needs only res.mesh, with at least one triangle, so it serves a failed simplification as well as
// the full-detail model.
void PrepMakeWholeMesh(PrepResult& res) {
    const PrepMesh& mesh = res.mesh;
    res.seq = PrepSequence();
    res.seq.startTriangles = res.seq.baseTriangles = mesh.triangleCount();
    // The whole mesh in vertex-cache order, cut into steps of at most 170 triangles that
    // leave the window at its front and join it again at its back: every window of the one
    // frame is the whole mesh.
    std::vector<std::array<uint32_t, 3>> tris(size_t(mesh.triangleCount()));
    for (size_t t = 0; t < tris.size(); ++t) tris[t] = {mesh.tris[3 * t], mesh.tris[3 * t + 1], mesh.tris[3 * t + 2]};
    const std::vector<std::array<uint32_t, 3>> order = PrepMeshoptFifoOrder(tris, mesh.vertexCount());
    const size_t stepTriangles = SWPM_MAX_STEP_TRIANGLES;
    res.swpm = PrepSwpm();
    PrepSwFrame frame;
    for (size_t t = 0; t < order.size(); t += stepTriangles) {
        PrepSwStep st;
        // The min ends the last step at the end of the list: 400 triangles give steps of 170, 170
        // and 60.
        st.s.assign(order.begin() + long(t), order.begin() + long(std::min(order.size(), t + stepTriangles)));
        // The same triangles leave and join in a step, so the window's content stays the whole
        // mesh while its position moves on.
        st.e = st.s;
        frame.steps.push_back(std::move(st));
    }
    res.swpm.frames.push_back(std::move(frame));
    PrepOrderStepsForLoader(res.swpm);
    // One record more than there are steps: 3 steps give 4 records. All of them count as empty
    // because no step carries a collapse.
    res.swpm.records = int(res.swpm.frames[0].steps.size()) + 1;
    res.swpm.emptyRecords = res.swpm.records;
    // One discrete level, the whole mesh, and no history.
    res.dlod = PrepDlod();
    res.dlod.levels.push_back(order);
    // The single level stands at position 0 of the history, which is empty.
    res.dlod.prefix.push_back(0);
}

namespace {

// Writes a file set under temporary names "<dir>/.tmp<pid>.<name>", then renames them all,
// so that a failed run leaves no half-written set behind. The folder is made when missing.
int WriteFileSet(const std::string& outDir, const char* const* names, int count,
                 const std::function<int(const std::string& tmpBase, PrepError& err)>& write, PrepError& err) {
    const std::string dir = outDir.empty() ? std::string(".") : outDir;
    if (MakeDirectories(dir, err)) return 1;
    char tag[64];
    // The process number keeps two runs that write into the same folder from sharing temporary
    // files.
    std::snprintf(tag, sizeof(tag), ".tmp%ld.", long(getpid()));
    auto cleanup = [&]() {
        // Results of remove are ignored, as some of the files may not have been made yet when the
        // writing fails.
        for (int i = 0; i < count; ++i) std::remove((dir + "/" + tag + names[i]).c_str());
    };
    if (write(dir + "/" + tag, err)) {
        cleanup();
        return 1;
    }
    // Renaming starts only once every file is written. Source and target lie in the same folder,
    // and an existing target is replaced.
    for (int i = 0; i < count; ++i) {
        const std::string from = dir + "/" + tag + names[i], to = dir + "/" + names[i];
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            // The message is built before the cleanup, whose remove calls can change errno.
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
    return PrepWriteModel(opt.outDir, res, err);
}

int PrepWriteModel(const std::string& dir, const PrepResult& res, PrepError& err) {
    // These names must match what the writers below append to the temporary base, or the renaming
    // finds no file.
    static const char* FILE_NAMES[6] = {"t72_vb.txt",  "t72_s.txt",     "t72_e.txt",
                                        "t72d_vb.txt", "t72d_dlod.txt", "t72d_ds.txt"};
    return WriteFileSet(
        dir, FILE_NAMES, 6,
        [&](const std::string& tmp, PrepError& e) {
            // The first writer that fails ends the chain, so `e` holds its text and the later
            // files are not started.
            return PrepWriteVertexFile(tmp + "t72_vb.txt", res.mesh, false, e) ||
                   PrepWriteSequenceFiles(tmp + "t72_", res.swpm, e) ||
                   PrepWriteVertexFile(tmp + "t72d_vb.txt", res.mesh, true, e) ||
                   PrepWriteDlodFiles(tmp + "t72d_", res.dlod, res.seq, res.mesh.vertexCount(), e);
        },
        err);
}

int PrepBuildFullDetail(const PrepOptions& opt, PrepResult& res, PrepError& err) {
    if (ReadAndPrepare(opt, res, err, PrepPrepareMesh)) return 1;
    PrepMakeWholeMesh(res);
    return 0;
}

PrepResult PrepFullDetailOf(const PrepResult& res) {
    PrepResult full;
    // Only mesh, weld and summary are copied; PrepMakeWholeMesh fills the rest. The mesh already
    // holds any copies added for the collapses, which keeps the vertex files identical.
    full.mesh = res.mesh;
    full.weld = res.weld;
    full.summary = res.summary;
    full.summary.note = Format("full detail: every window and level is the whole mesh");
    PrepMakeWholeMesh(full);
    return full;
}
