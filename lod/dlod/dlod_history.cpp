// The history pass: every level's ordinal, every vertex's level number, and for each
// vertex that a level has and the next coarser one lacks, the offset to the vertex it
// merges into, found by replaying the simplification history from its newest record.
#include <cstdlib>

#include "lod/dlod/dlod_loader_detail.h"

namespace {

struct HistoryPass {
    DlodModel& model;
    CollapseList& history;
    FILE* console;
    int32_t* seen;  // per vertex: the search that last passed it (v + 1), 0 for none

    CollapseRecord* newestRemoving(int32_t vertex);
    void findMergeTarget(int32_t v, float t);
    void dropUsedRecords();
};

// The newest record still in the list whose removed vertex is `vertex`.
CollapseRecord* HistoryPass::newestRemoving(int32_t vertex) {
    for (auto ref = history.tail; ref.node; ref = ref.node->prev) {
        if (ref.node->payload.removedVertex == vertex) return &ref.node->payload;
    }
    return nullptr;
}

// Follows v's merges until one lands on a vertex that a coarser level than t still uses.
void HistoryPass::findMergeTarget(int32_t v, float t) {
    DlodVertex* vertices = model.vertices;
    int32_t cur = v;
    seen[cur] = v + 1;
    for (;;) {
        CollapseRecord* record = newestRemoving(cur);
        if (!record) break;
        record->used = true;
        const int32_t kept = record->keptVertex;
        if (vertices[kept].levelNumber > t) {
            DlodVertex& own = vertices[v];
            for (int axis = 0; axis < 3; ++axis) {
                own.positionDelta[axis] = vertices[kept].position[axis] - own.position[axis];
                own.normalDelta[axis] = vertices[kept].normal[axis] - own.normal[axis];
            }
            return;
        }
        // The kept vertex disappears too: go on from it, unless the chain has come round.
        cur = kept;
        if (seen[cur] == v + 1) break;
        seen[cur] = v + 1;
    }
    std::fprintf(console, "@loader: no history for vertex#%d\r\n", cur);
}

void HistoryPass::dropUsedRecords() {
    history.cursor = history.head;
    while (history.cursor.node) {
        if (history.cursor.node->payload.used)
            history.removeAtCursor();  // the cursor moves on to the next record
        else
            history.cursor = history.cursor.node->next;
    }
}

}  // namespace

int DlodHistoryPass(DlodModel& model, CollapseList& history, FILE* console) {
    const size_t n = model.vertexCount > 0 ? static_cast<size_t>(model.vertexCount) : 1;
    int32_t* seen = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    if (!seen) return 1;
    HistoryPass pass{model, history, console, seen};
    // From the last (coarsest) level to the first; visit m handles ordinal t = L - 1 - m.
    int32_t t = model.levels.count - 1;
    for (auto ref = model.levels.tail; ref.node; ref = ref.node->prev, --t) {
        DlodLevel& level = ref.node->payload;
        level.ordinal = t;
        const float ordinal = static_cast<float>(t);
        // The coarsest level that uses a vertex is the first to reach it.
        for (int32_t i = level.firstIndex; i < level.firstIndex + level.indexCount; ++i) {
            DlodVertex& vertex = model.vertices[model.indices[i]];
            if (vertex.levelNumber == 0.0f) vertex.levelNumber = ordinal;
        }
        if (!ref.node->next.node) continue;  // the last level has no coarser neighbour
        for (int32_t v = 0; v < model.vertexCount; ++v) {
            if (model.vertices[v].levelNumber == ordinal) pass.findMergeTarget(v, ordinal);
        }
        pass.dropUsedRecords();
    }
    std::free(seen);
    return 0;
}
