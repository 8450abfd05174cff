/*
 * Loads written model files through the shared format readers and copies the outcome into vectors
 * that the caller owns. Both entry points reset their output first, then turn a reader's failure
 * text into the tool's own error. The readers hand over malloc-style arrays and linked lists, so
 * the copying has to finish before those are released. After a failure the output may be partly
 * filled and only the error counts.
 */
#include "tools/prep/readback.h"

#include <cstdlib>

#include "lod/format/dlod_format.h"
#include "lod/format/swpm_files.h"
#include "lod/format/vertex_file.h"

namespace {

std::string Base(const std::string& dir, const std::string& prefix) {
    return dir.empty() ? prefix : dir + "/" + prefix;
}

// The reader's arrays and records, freed when the read-back ends.
struct SwpmArrays {
    // The destructor frees both arrays on the failure path too; they start as null, which free
    // accepts.
    WindowRecordList records;
    MeshVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    uint16_t* indices = nullptr;
    int32_t indexCount = 0;
    float boundsMin[3] = {};
    float boundsMax[3] = {};
    ~SwpmArrays() {
        std::free(vertices);
        std::free(indices);
    }
};

}  // namespace

int PrepReadSwpm(const std::string& dir, const std::string& prefix, PrepSwLoaded& out, PrepError& err) {
    out = PrepSwLoaded();
    SwpmArrays a;
    // The step ordering depends on the cache state, so each load begins with an empty one.
    SwpmVertexCache cache = SwpmEmptyCache();
    // The target ties the reader to the fields of `a`, so `a` must outlive the call and holds the
    // results after it.
    const SwpmFileTarget target{a.records,    a.vertices,  a.vertexCount, a.indices,
                                a.indexCount, a.boundsMin, a.boundsMax};
    FormatError readError;
    if (SwpmReadFiles(Base(dir, prefix).c_str(), FormatOpenForReading, nullptr, cache, target, readError) != 0)
        PREP_FAIL(err, "%s", readError.text);
    out.vertexCount = a.vertexCount;
    for (int32_t v = 0; v < a.vertexCount; ++v) {
        // Position and normal are interleaved: vertex v starts at float 6 * v, with its normal at
        // 6 * v + 3.
        out.vertices.insert(out.vertices.end(), a.vertices[v].position, a.vertices[v].position + 3);
        out.vertices.insert(out.vertices.end(), a.vertices[v].normal, a.vertices[v].normal + 3);
    }
    out.indices.assign(a.indices, a.indices + a.indexCount);
    for (auto ref = a.records.head; ref.node; ref = ref.node->next) {
        const WindowRecord& w = ref.node->payload;
        PrepSwRecord r;
        r.count = w.count;
        r.start = w.start;
        r.collapseFrom = w.collapseFrom;
        r.collapseTo = w.collapseTo;
        r.index = w.index;
        r.frameStart = w.frameStart != 0;
        // Frames are not counted by the reader's target; each record that starts a frame adds one.
        out.frames += r.frameStart ? 1 : 0;
        out.records.push_back(r);
    }
    return 0;
}

namespace {

struct PositionNormal {
    float position[3];
    float normal[3];
};

// Opens base + name or fails with the tool's text.
int OpenFile(const std::string& path, ScopedFile& file, PrepError& err) {
    file.file = FormatOpenForReading(path.c_str(), nullptr);
    if (!file) PREP_FAIL(err, "cannot read \"%s\"", path.c_str());
    return 0;
}

}  // namespace

int PrepReadDlod(const std::string& dir, const std::string& prefix, PrepDlodLoaded& out, PrepError& err) {
    out = PrepDlodLoaded();
    const std::string base = Base(dir, prefix);
    FormatError readError;
    {
        ScopedFile file(nullptr);
        if (OpenFile(base + "vb.txt", file, err)) return 1;
        PositionNormal* vertices = nullptr;
        float lo[3], hi[3];
        const int failed = VertexFileRead(file.file, &vertices, &out.vertexCount, lo, hi, readError);
        // Only the vertex count is needed from here on, to check the other two files. The array is
        // freed before the failure test so that both ways out release it.
        std::free(vertices);
        if (failed) PREP_FAIL(err, "%s", readError.text);
    }
    {
        ScopedFile file(nullptr);
        if (OpenFile(base + "dlod.txt", file, err)) return 1;
        DlodLevelList levels;
        uint16_t* indices = nullptr;
        int32_t indexCount = 0;
        const int failed = DlodReadLevels(file.file, out.vertexCount, levels, &indices, &indexCount, readError);
        // The levels are ranges in one shared index array, so they are copied out before it is
        // freed. A failed read skips the loop.
        for (auto ref = levels.head; ref.node && !failed; ref = ref.node->next) {
            const DlodLevel& level = ref.node->payload;
            std::vector<std::array<uint32_t, 3>> tris;
            // Three indices make a triangle: a first index of 6 and a count of 6 give the
            // triangles at 6 and 9.
            for (int i = level.firstIndex; i < level.firstIndex + level.indexCount; i += 3)
                tris.push_back({indices[i], indices[i + 1], indices[i + 2]});
            out.levels.push_back(std::move(tris));
        }
        std::free(indices);
        if (failed) PREP_FAIL(err, "%s", readError.text);
    }
    ScopedFile file(nullptr);
    if (OpenFile(base + "ds.txt", file, err)) return 1;
    CollapseList history;
    if (DlodReadHistory(file.file, out.vertexCount, history, readError)) PREP_FAIL(err, "%s", readError.text);
    // The list is walked from its head, which keeps the pairs in the reader's order.
    for (auto ref = history.head; ref.node; ref = ref.node->next)
        out.history.push_back({ref.node->payload.removedVertex, ref.node->payload.keptVertex});
    return 0;
}
