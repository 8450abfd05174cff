// The discrete-level model: the load in its phases (vertex file, levels, history, history
// pass, buffers), release, the loader's error text and the file names.
#include "lod/dlod/dlod_model.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "lod/dlod/dlod_loader_detail.h"
#include "lod/format/vertex_file.h"
#include "lod/pass/model_buffer.h"

namespace {

// The loader's last-error text, one for the whole program.
ErrorText<DLOD_ERROR_TEXT_SIZE> g_lastError;

// The text passes through "%s" so that a percent sign in it is not taken as a format. The constant
// result lets callers fail in one return statement.
int Fail(const char* text) {
    g_lastError.set("%s", text);
    return 1;
}

int LoadVertices(DlodModel& model, const char* prefix, FormatOpenFn open, void* context) {
    ScopedFile file(open(DlodModel::makePath(prefix, "vb.txt"), context));
    if (!file) return Fail("unable to open VB");
    FormatError err;
    if (VertexFileRead(file.file, &model.vertices, &model.vertexCount, model.boundsMin, model.boundsMax, err) != 0)
        return Fail(err.text);
    return 0;
}

// Runs after LoadVertices, since the level reader is given the vertex count.
int LoadLevels(DlodModel& model, const char* prefix, FormatOpenFn open, void* context) {
    ScopedFile file(open(DlodModel::makePath(prefix, "dlod.txt"), context));
    if (!file) return Fail("unable to open DLOD IB");
    FormatError err;
    if (DlodReadLevels(file.file, model.vertexCount, model.levels, &model.indices, &model.indexCount, err) != 0)
        return Fail(err.text);
    // Head and tail are used unchecked: a successful read has to leave at least one level. The two
    // counts are the ends of chooseLevel's target range; with 3000 and 300 indices, λ = 0.5 aims
    // at 300 + 1350 = 1650.
    model.finestIndexCount = model.levels.head.node->payload.indexCount;
    model.coarsestIndexCount = model.levels.tail.node->payload.indexCount;
    return 0;
}

// A missing history is no error: the model loads without merge targets.
int LoadHistory(DlodModel& model, const char* prefix, FormatOpenFn open, void* context, FILE* console) {
    // The records are needed only for the replay; its results stay in the model's vertices and
    // level ordinals.
    CollapseList history;
    {
        ScopedFile file(open(DlodModel::makePath(prefix, "ds.txt"), context));
        if (!file) {
            std::fputs("Loader: simplification history is not available\r\n", console);
            return 0;
        }
        FormatError err;
        if (DlodReadHistory(file.file, model.vertexCount, history, err) != 0) return Fail(err.text);
    }
    // The pass fails only when its per-vertex search array cannot be allocated, hence the fixed
    // text.
    if (DlodHistoryPass(model, history, console) != 0) return Fail("out of memory");
    return 0;  // the history list's blocks go with it
}

// The vertex buffer first, then the index buffer; both stay bound.
int CreateBuffers(DlodModel& model, uint32_t usage) {
    // Tested before either buffer is made, so this failure leaves both buffer names at 0.
    if (!ModelBuffersAvailable()) return Fail("vertex buffer objects are not available");
    model.vertexBuffer =
        ModelBufferMake(GL_ARRAY_BUFFER_ARB, sizeof(DlodVertex) * model.vertexCount, model.vertices, usage);
    model.indexBuffer =
        ModelBufferMake(GL_ELEMENT_ARRAY_BUFFER_ARB, sizeof(uint16_t) * model.indexCount, model.indices, usage);
    return 0;
}

}  // namespace

// The order of the phases matters: levels need the vertex count, and the history pass needs
// vertices, indices and levels. The upload comes last because the history pass writes level
// numbers and merge deltas into the vertices, which an earlier upload would miss. The first
// failure skips the remaining phases.
int DlodLoadFrom(DlodModel& model, const char* prefix, uint32_t usage, FormatOpenFn open, void* context,
                 FILE* console) {
    model.release();
    g_lastError.clear();
    int result = LoadVertices(model, prefix, open, context);
    if (result == 0) result = LoadLevels(model, prefix, open, context);
    if (result == 0) result = LoadHistory(model, prefix, open, context, console);
    if (result == 0 && usage != 0) result = CreateBuffers(model, usage);
    // Flushed on failure too, so that console lines already written are not held back in the
    // stream's buffer.
    std::fflush(console);
    return result;
}

int DlodModel::load(const char* prefix, uint32_t usage) {
    return DlodLoadFrom(*this, prefix, usage, FormatOpenForReading, nullptr, stdout);
}

const char* DlodModel::lastError() { return g_lastError.get(); }

const char* DlodModel::makePath(const char* prefix, const char* name) {
    static char path[FORMAT_PATH_SIZE];
    if (!FormatMakePath(path, prefix, name)) path[0] = '\0';
    return path;
}

// Pointers returned by chooseLevel, such as a tank's level, point into the level list and are
// invalid after this; choose again before using them.
void DlodModel::release() {
    ModelBufferDelete(&vertexBuffer, GL_ARRAY_BUFFER_ARB);
    ModelBufferDelete(&indexBuffer, GL_ELEMENT_ARRAY_BUFFER_ARB);
    std::free(vertices);
    std::free(indices);
    // Null pointers make a second release, or the destructor after it, free nothing.
    vertices = nullptr;
    indices = nullptr;
    vertexCount = 0;
    indexCount = 0;
    finestIndexCount = 0;
    coarsestIndexCount = 0;
    levels.release();
}

// Makes no GL call, so it can run without a context. A model that still has buffer objects must be
// released first, or their names are lost with it.
DlodModel::~DlodModel() {
    std::free(vertices);
    std::free(indices);
}
