// Sliding-window mesh: the model built from the file reader's arrays and records, its
// morph targets and its buffer objects.
#include "lod/swpm/swpm_mesh.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

#include "core/math.h"
#include "lod/format/swpm_files.h"
#include "lod/pass/model_buffer.h"
#include "lod/swpm/swpm_loader_detail.h"

namespace {

// A later record overwrites an earlier one for the same collapse source; vertices that
// are never a source keep all zeros.
int BuildMorphTargets(SwpmMesh& mesh) {
    const size_t n = mesh.vertexCount > 0 ? static_cast<size_t>(mesh.vertexCount) : 1;
    mesh.morphTargets = static_cast<MorphTarget*>(std::calloc(n, sizeof(MorphTarget)));
    if (!mesh.morphTargets) {
        mesh.errorText.set("out of memory");
        return 1;
    }
    for (auto ref = mesh.records.head; ref.node; ref = ref.node->next) {
        const WindowRecord& r = ref.node->payload;
        if (r.collapseFrom == -1) continue;
        const MeshVertex& a = mesh.vertices[r.collapseFrom];
        const MeshVertex& b = mesh.vertices[r.collapseTo];
        MorphTarget& m = mesh.morphTargets[r.collapseFrom];
        for (int axis = 0; axis < 3; ++axis) {
            m.positionDelta[axis] = b.position[axis] - a.position[axis];
            m.normalDelta[axis] = b.normal[axis] - a.normal[axis];
        }
        m.collapseRecord = static_cast<float>(r.index);
    }
    return 0;
}

// Vertex, morph and index buffer, in that order; the last two stay bound.
int BuildBuffers(SwpmMesh& mesh, uint32_t usage) {
    if (!ModelBuffersAvailable()) {
        mesh.errorText.set("vertex buffer objects are not available");
        return 1;
    }
    mesh.vertexBuffer =
        ModelBufferMake(GL_ARRAY_BUFFER_ARB, sizeof(MeshVertex) * mesh.vertexCount, mesh.vertices, usage);
    mesh.morphBuffer =
        ModelBufferMake(GL_ARRAY_BUFFER_ARB, sizeof(MorphTarget) * mesh.vertexCount, mesh.morphTargets, usage);
    mesh.indexBuffer =
        ModelBufferMake(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof(uint16_t) * mesh.indexCount, mesh.indices, usage);
    return 0;
}

}  // namespace

int SwpmReadSequenceFrom(SwpmMesh& mesh, const char* path, SequenceFrameList& frames, SwpmOpenFn open, void* context) {
    FormatError err;
    if (SwpmReadSequence(path, open, context, mesh.vertexCount, SwpmLoaderCache(), frames, err) != 0) {
        mesh.errorText.set("%s", err.text);
        return 1;
    }
    return 0;
}

int SwpmMesh::readSequence(const char* path, SequenceFrameList& frames) {
    return SwpmReadSequenceFrom(*this, path, frames, FormatOpenForReading, nullptr);
}

int SwpmLoadFrom(SwpmMesh& mesh, const char* prefix, uint32_t usage, SwpmOpenFn open, void* context) {
    // A model is loaded once; anything a previous load left behind (arrays, records and
    // buffer objects) is dropped first.
    mesh.destroy();
    mesh.errorText.clear();

    FormatError err;
    const SwpmFileTarget target{mesh.records,    mesh.vertices,  mesh.vertexCount, mesh.indices,
                                mesh.indexCount, mesh.boundsMin, mesh.boundsMax};
    if (SwpmReadFiles(prefix, open, context, SwpmLoaderCache(), target, err) != 0) {
        mesh.errorText.set("%s", err.text);
        return 1;
    }
    if (BuildMorphTargets(mesh) != 0) return 1;
    if (usage != 0 && BuildBuffers(mesh, usage) != 0) return 1;
    return 0;
}

int SwpmMesh::load(const char* prefix, uint32_t usage) {
    return SwpmLoadFrom(*this, prefix, usage, FormatOpenForReading, nullptr);
}

void SwpmMesh::destroy() {
    ModelBufferDelete(&vertexBuffer, GL_ARRAY_BUFFER_ARB);
    ModelBufferDelete(&morphBuffer, GL_ARRAY_BUFFER_ARB);
    ModelBufferDelete(&indexBuffer, GL_ELEMENT_ARRAY_BUFFER_ARB);
    std::free(vertices);
    std::free(indices);
    std::free(morphTargets);
    vertices = nullptr;
    indices = nullptr;
    morphTargets = nullptr;
    vertexCount = 0;
    indexCount = 0;
    records.release();
    records.construct();
}

SwpmMesh::~SwpmMesh() {
    std::free(vertices);
    std::free(indices);
    std::free(morphTargets);
}

WindowRecord* SwpmMesh::recordForLod(float lod) {
    if (records.count <= 0) return nullptr;
    const float position = static_cast<float>(records.count - 1) * (1.0f - clampUnitBits(lod));
    int32_t k = static_cast<int32_t>(position);
    if (k > records.count - 1) k = records.count - 1;  // float rounding of a huge count
    return &records.payloadAt(k);
}
