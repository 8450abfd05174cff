// Binding the batched draws' entry points: OpenGL 4.3, or the three extensions, else the
// reason the batched draws cannot run.
#include "gpu/batch_draw.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "gpu/extension_string.h"

namespace {

const char* g_extensions = "";
const char* g_missingName = nullptr;

void FakeEntry() {}
bool FakeTest(const char* name) { return ExtensionStringHas(g_extensions, name); }
gpu::ProcAddress FakeLookup(const char* name) {
    if (g_missingName && std::strcmp(name, g_missingName) == 0) return nullptr;
    return FakeEntry;
}

TEST(BatchDraw, VersionOrTheThreeExtensionsElseTheReason) {
    EXPECT_TRUE(BatchVersionAtLeast("4.5 (Compatibility Profile) Mesa 22.3.6", 4, 3));
    EXPECT_TRUE(BatchVersionAtLeast("4.3", 4, 3));
    EXPECT_FALSE(BatchVersionAtLeast("4.2.0 NVIDIA", 4, 3));
    EXPECT_FALSE(BatchVersionAtLeast("3.10", 4, 3));
    EXPECT_FALSE(BatchVersionAtLeast("", 4, 3));
    EXPECT_FALSE(BatchVersionAtLeast(nullptr, 4, 3));

    struct Case {
        const char* what;
        const char* version;
        const char* extensions;
        const char* missingName;
        int result;
        const char* why;  // a part of the reason
    } cases[] = {
        {"OpenGL 4.5, no extension named", "4.5 Mesa", "", nullptr, 0, nullptr},
        {"OpenGL 2.1 with the three", "2.1 Mesa",
         "GL_ARB_multi_draw_indirect GL_ARB_base_instance GL_ARB_instanced_arrays", nullptr, 0, nullptr},
        {"OpenGL 2.1 without base instance", "2.1 Mesa", "GL_ARB_multi_draw_indirect GL_ARB_instanced_arrays", nullptr,
         1, "this driver (OpenGL 2.1 Mesa) lacks GL_ARB_base_instance"},
        {"OpenGL 3.3 without two", "3.3", "GL_ARB_instanced_arrays", nullptr, 1,
         "lacks GL_ARB_multi_draw_indirect, GL_ARB_base_instance"},
        {"no address for the multi-draw", "4.6", "", "glMultiDrawElementsIndirect", 1,
         "no address for glMultiDrawElementsIndirect"},
        {"the core divisor stands in for the extension's", "4.6", "", "glVertexAttribDivisorARB", 0, nullptr},
    };
    for (const Case& c : cases) {
        g_extensions = c.extensions;
        g_missingName = c.missingName;
        BatchError why;
        EXPECT_EQ(LoadBatchEntryPoints(c.version, FakeTest, FakeLookup, why), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_TRUE(why.empty()) << c.what;
            EXPECT_NE(gpu::glMultiDrawElementsIndirect, nullptr) << c.what;
            EXPECT_NE(gpu::glVertexAttribDivisorARB, nullptr) << c.what;
        } else {
            ASSERT_NE(why.get(), nullptr) << c.what;
            EXPECT_NE(std::string(why.get()).find(c.why), std::string::npos) << c.what << ": " << why.get();
            EXPECT_EQ(gpu::glMultiDrawElementsIndirect, nullptr) << c.what;
            EXPECT_EQ(gpu::glVertexAttribDivisorARB, nullptr) << c.what;
        }
    }
}

}  // namespace
