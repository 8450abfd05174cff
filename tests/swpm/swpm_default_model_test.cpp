// The default model files that the build writes load, and every window they
// give lies inside its frame's block and names only existing vertices.
#include <algorithm>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "lod/swpm/swpm_mesh.h"

namespace {

TEST(SwpmDefaultModel, LoadsWithConsistentWindows) {
    const std::string prefix = std::string(LOD_MODEL_DIR) + "/t72_";
    if (access((prefix + "vb.txt").c_str(), R_OK) != 0) GTEST_SKIP() << "no default model in " << LOD_MODEL_DIR;
    SwpmMesh mesh;
    ASSERT_EQ(mesh.load(prefix.c_str(), 0), 0) << mesh.errorText.text;
    ASSERT_GT(mesh.records.count, 1);
    for (int32_t i = 0; i < mesh.indexCount; ++i) ASSERT_LT(mesh.indices[i], mesh.vertexCount) << i;

    // Later windows of a frame drop indices at the front and may gain replacements at the back, so
    // they can reach beyond the frame's first window. frameEnd is therefore the furthest end seen
    // so far: windows of 15 indices at 0 and 6 at 15 end at 15 and 21, and the next frame must
    // start at 21.
    int frameStart = 0, frameEnd = 0, index = 0;
    for (auto ref = mesh.records.head; ref.node; ref = ref.node->next, ++index) {
        const WindowRecord& r = ref.node->payload;
        ASSERT_EQ(r.index, index);
        // Windows are cut between triangles, so both the length and the offset are multiples of
        // three.
        ASSERT_EQ(r.count % 3, 0);
        ASSERT_EQ(r.start % 3, 0);
        if (r.frameStart) {
            ASSERT_EQ(r.start, frameEnd) << "frames lie back to back";
            frameStart = r.start;
        }
        frameEnd = std::max(frameEnd, r.start + r.count);
        ASSERT_GE(r.start, frameStart);
        ASSERT_LE(r.start + r.count, mesh.indexCount);
    }
    EXPECT_EQ(mesh.records.payloadAt(0).frameStart, 1);
    EXPECT_EQ(mesh.recordForLod(1.0f)->index, 0);
    EXPECT_EQ(mesh.recordForLod(0.0f)->index, mesh.records.count - 1);
    mesh.destroy();
}

}  // namespace
