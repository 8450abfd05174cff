/*
 * Runs the shared file reader into temporary C arrays and a linked record list, then copies
 * everything into the caller's vectors. The copy starts only after the reader has succeeded, so a
 * failed read leaves the result empty.
 */
#include "tools/readback.h"

#include <cstdlib>

#include "lod/format/swpm_files.h"

namespace {

std::string Base(const std::string& dir, const std::string& prefix) {
    return dir.empty() ? prefix : dir + "/" + prefix;
}

// The reader's arrays and records, freed when the read-back ends.
struct SwpmArrays {
    WindowRecordList records;
    MeshVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    uint16_t* indices = nullptr;
    int32_t indexCount = 0;
    float boundsMin[3] = {};
    float boundsMax[3] = {};
    // The arrays come from the C allocator; freeing them here covers the failure return as well as
    // the normal end, and null pointers are fine for free.
    ~SwpmArrays() {
        std::free(vertices);
        std::free(indices);
    }
};

}  // namespace

int PrepReadSwpm(const std::string& dir, const std::string& prefix, PrepSwLoaded& out, PrepError& err) {
    out = PrepSwLoaded();
    SwpmArrays a;
    SwpmVertexCache cache = SwpmEmptyCache();
    // The reader fills the fields of `a` through this target, so `a` has to outlive the call.
    const SwpmFileTarget target{a.records,    a.vertices,  a.vertexCount, a.indices,
                                a.indexCount, a.boundsMin, a.boundsMax};
    FormatError readError;
    if (SwpmReadFiles(Base(dir, prefix).c_str(), FormatOpenForReading, nullptr, cache, target, readError) != 0)
        PREP_FAIL(err, "%s", readError.text);
    out.vertexCount = a.vertexCount;
    // Positions and normals are interleaved: vertex v starts at float 6 * v, with its normal at 6
    // * v + 3.
    for (int32_t v = 0; v < a.vertexCount; ++v) {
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
        out.frames += r.frameStart ? 1 : 0;
        out.records.push_back(r);
    }
    return 0;
}
