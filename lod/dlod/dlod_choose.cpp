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
        DlodLevelList::NodeRef upper = levels.tail.node->prev;
        for (levels.cursor = levels.head.node->next; levels.cursor.node; levels.cursor = levels.cursor.node->next) {
            if (levels.cursor.node->payload.indexCount < target) {
                upper = levels.cursor.node->prev;
                break;
            }
        }
        const DlodLevel& fine = upper.node->payload;
        const DlodLevel& coarse = upper.node->next.node->payload;
        *morph =
            static_cast<float>(target - coarse.indexCount) / static_cast<float>(fine.indexCount - coarse.indexCount);
        return &upper.node->payload;
    }

    // The nearest of all levels but the last; on a tie the earlier, finer one.
    DlodLevel* best = &levels.head.node->payload;
    double bestDistance = std::fabs(best->indexCount - target);
    for (levels.cursor = levels.head.node->next; levels.cursor.node->next.node;
         levels.cursor = levels.cursor.node->next) {
        DlodLevel& level = levels.cursor.node->payload;
        const double distance = std::fabs(level.indexCount - target);
        if (distance < bestDistance) {
            best = &level;
            bestDistance = distance;
        }
    }
    return best;
}
