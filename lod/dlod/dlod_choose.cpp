// Level choice: the target index count of a λ, and the level (pair) that brackets it.
#include <cmath>

#include "core/math.h"
#include "lod/dlod/dlod_model.h"

DlodLevel* DlodModel::chooseLevel(float lod, float* morph) {
    if (!levels.head.node) return nullptr;
    // The 0.1 is the single-precision constant, the sum and the floor double precision.
    const double span = static_cast<double>(finestIndexCount - coarsestIndexCount);
    const double target =
        coarsestIndexCount + std::floor(span * static_cast<double>(clampUnitBits(lod)) + static_cast<double>(0.1f));

    levels.cursor = levels.head;
    if (!levels.head.node->next.node) {
        // A single level has no coarser neighbour: it is drawn as it is.
        if (morph) *morph = 1.0f;
        return &levels.head.node->payload;
    }

    if (morph) {
        // The first level with fewer indices than the target and the one before it; the
        // last two when the target is the coarsest count.
        // The walk runs on a local cursor (the list's own would be written back at every
        // step); the list's cursor ends where the walk stopped, as if it had walked itself.
        DlodLevelList::NodeRef upper = levels.tail.node->prev;
        DlodLevelList::NodeRef cursor = levels.head.node->next;
        for (; cursor.node; cursor = cursor.node->next) {
            if (cursor.node->payload.indexCount < target) {
                upper = cursor.node->prev;
                break;
            }
        }
        levels.cursor = cursor;
        const DlodLevel& fine = upper.node->payload;
        const DlodLevel& coarse = upper.node->next.node->payload;
        *morph =
            static_cast<float>(target - coarse.indexCount) / static_cast<float>(fine.indexCount - coarse.indexCount);
        return &upper.node->payload;
    }

    // The nearest of all levels but the last; on a tie the earlier, finer one.
    DlodLevel* best = &levels.head.node->payload;
    double bestDistance = std::fabs(best->indexCount - target);
    DlodLevelList::NodeRef cursor = levels.head.node->next;
    for (; cursor.node->next.node; cursor = cursor.node->next) {
        DlodLevel& level = cursor.node->payload;
        const double distance = std::fabs(level.indexCount - target);
        if (distance < bestDistance) {
            best = &level;
            bestDistance = distance;
        }
    }
    levels.cursor = cursor;
    return best;
}
