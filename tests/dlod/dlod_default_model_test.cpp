// The default model files that the build writes: every vertex that leaves a level finds
// its merge target (no "no history" line), the levels lie inside the index array and get
// coarser, and every merge delta points at a vertex of the next coarser level.
#include <cmath>
#include <set>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/dlod/dlod_test_files.h"

namespace {

TEST(DlodDefaultModel, LoadsWithEveryMergeTargetFound) {
    const std::string prefix = std::string(LOD_MODEL_DIR) + "/t72d_";
    if (access((prefix + "vb.txt").c_str(), R_OK) != 0) GTEST_SKIP() << "no default model in " << LOD_MODEL_DIR;
    char* text = nullptr;
    size_t size = 0;
    FILE* console = open_memstream(&text, &size);
    DlodModel model;
    const int result = DlodLoadFrom(model, prefix.c_str(), 0, FormatOpenForReading, nullptr, console);
    std::fclose(console);
    const std::string lines(text, size);
    std::free(text);
    ASSERT_EQ(result, 0) << DlodModel::lastError();
    EXPECT_EQ(lines, "");
    ASSERT_GE(model.levels.count, 2);

    // Level l's vertices; a vertex of level l whose level number is l must move onto a
    // vertex of level l + 1 (the deltas are differences of two file vertices).
    std::vector<std::set<int>> used;
    for (auto ref = model.levels.head; ref.node; ref = ref.node->next) {
        const DlodLevel& level = ref.node->payload;
        ASSERT_LE(level.firstIndex + level.indexCount, model.indexCount);
        if (!used.empty()) {
            EXPECT_LT(level.indexCount, model.levels.payloadAt(int(used.size()) - 1).indexCount);
        }
        EXPECT_EQ(level.ordinal, static_cast<int>(used.size()));
        used.emplace_back(model.indices + level.firstIndex, model.indices + level.firstIndex + level.indexCount);
    }
    int leaving = 0;
    for (size_t l = 0; l + 1 < used.size(); ++l) {
        for (int v : used[l]) {
            if (model.vertices[v].levelNumber != static_cast<float>(l)) continue;
            ++leaving;
            const DlodVertex& own = model.vertices[v];
            bool found = false;
            for (int k : used[l + 1]) {
                const DlodVertex& kept = model.vertices[k];
                bool same = true;
                for (int a = 0; a < 3; ++a) {
                    same = same && std::fabs(own.position[a] + own.positionDelta[a] - kept.position[a]) < 1e-5f &&
                           std::fabs(own.normal[a] + own.normalDelta[a] - kept.normal[a]) < 1e-5f;
                }
                found = found || same;
            }
            EXPECT_TRUE(found) << "vertex " << v << " leaving level " << l;
        }
    }
    EXPECT_GT(leaving, model.vertexCount / 2);
    model.release();
}

}  // namespace
