/*
 * Runs the three entry-point loaders against a fake driver, without a GL context. A loader asks
 * FakeTest whether its extension is present and FakeLookup for each address; both read file-level
 * variables that the tests change between calls. The gpu:: pointers that the loaders write are
 * global and are not reset by SetUp, so a test brings them into a known state by calling the
 * loaders itself.
 */
#include "gpu/extensions.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/extension_string.h"

namespace {

// A fake driver: an extension string, a name that has no address, and a record of the
// names looked up.
const char* g_extensions = "";
const char* g_missingName = nullptr;
std::vector<std::string> g_lookedUp;

// Only its address matters: it serves as a non-null entry point and is not called.
void FakeEntry() {}

// Uses the real word matching on the fake string, so a lookalike extension is refused here too.
bool FakeTest(const char* name) { return ExtensionStringHas(g_extensions, name); }

// Records the name before deciding on the address, so a refused lookup is counted as well.
gpu::ProcAddress FakeLookup(const char* name) {
    g_lookedUp.push_back(name);
    if (g_missingName != nullptr && std::strcmp(name, g_missingName) == 0) return nullptr;
    return FakeEntry;
}

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_extensions = "GL_ARB_multitexture GL_ARB_vertex_program GL_ARB_vertex_buffer_object";
        g_missingName = nullptr;
        g_lookedUp.clear();
    }
};

TEST_F(LoaderTest, LooksEntryPointsUpInTableOrderAndSetsThemAll) {
    ASSERT_EQ(LoadMultitextureEntryPoints(FakeTest, FakeLookup), 0);
    const std::vector<std::string> multitexture = {
        "glActiveTextureARB",   "glClientActiveTextureARB", "glMultiTexCoord2fARB",  "glMultiTexCoord3fARB",
        "glMultiTexCoord4fARB", "glMultiTexCoord2fvARB",    "glMultiTexCoord3fvARB", "glMultiTexCoord4fvARB"};
    EXPECT_EQ(g_lookedUp, multitexture);
    EXPECT_NE(gpu::glMultiTexCoord4fARB, nullptr);
    EXPECT_NE(gpu::glActiveTextureARB, nullptr);

    g_lookedUp.clear();
    ASSERT_EQ(LoadVertexProgramEntryPoints(FakeTest, FakeLookup), 0);
    // The size and four positions pin the order without repeating the whole table.
    ASSERT_EQ(g_lookedUp.size(), 18u);
    EXPECT_EQ(g_lookedUp.front(), "glProgramStringARB");
    EXPECT_EQ(g_lookedUp[5], "glProgramEnvParameter4fARB");
    EXPECT_EQ(g_lookedUp[8], "glVertexAttribPointerARB");
    EXPECT_EQ(g_lookedUp.back(), "glGetProgramivARB");

    g_lookedUp.clear();
    ASSERT_EQ(LoadVertexBufferEntryPoints(FakeTest, FakeLookup), 0);
    const std::vector<std::string> buffers = {"glBindBufferARB", "glDeleteBuffersARB", "glGenBuffersARB",
                                              "glBufferDataARB", "glBufferSubDataARB", "glGetBufferSubDataARB",
                                              "glMapBufferARB",  "glUnmapBufferARB"};
    EXPECT_EQ(g_lookedUp, buffers);
    EXPECT_NE(gpu::glBindBufferARB, nullptr);
    EXPECT_NE(gpu::glUnmapBufferARB, nullptr);
}

TEST_F(LoaderTest, MissingExtensionFailsWithoutLookupAndClearsOnlyItsOwnPointers) {
    // All three are loaded first, so that a null pointer below means it was cleared, not that it
    // was never set.
    ASSERT_EQ(LoadMultitextureEntryPoints(FakeTest, FakeLookup), 0);
    ASSERT_EQ(LoadVertexProgramEntryPoints(FakeTest, FakeLookup), 0);
    ASSERT_EQ(LoadVertexBufferEntryPoints(FakeTest, FakeLookup), 0);

    // A driver without buffer objects: the third loader fails, the first two keep theirs.
    // A similar prefix is not the whole word.
    g_extensions = "GL_ARB_multitexture GL_ARB_vertex_program GL_ARB_vertex_buffer_objectX";
    g_lookedUp.clear();
    EXPECT_EQ(LoadVertexBufferEntryPoints(FakeTest, FakeLookup), 1);
    // An empty record shows that the extension is tested before any address is asked for.
    EXPECT_TRUE(g_lookedUp.empty());
    EXPECT_EQ(gpu::glBindBufferARB, nullptr);
    EXPECT_EQ(gpu::glDeleteBuffersARB, nullptr);
    EXPECT_EQ(gpu::glGenBuffersARB, nullptr);
    EXPECT_EQ(gpu::glBufferDataARB, nullptr);
    EXPECT_EQ(gpu::glMapBufferARB, nullptr);
    EXPECT_EQ(gpu::glUnmapBufferARB, nullptr);
    EXPECT_NE(gpu::glMultiTexCoord4fARB, nullptr);
    EXPECT_NE(gpu::glBindProgramARB, nullptr);
}

TEST_F(LoaderTest, NullAddressOfAnUnusedEntryPointFailsTheWholeLoader) {
    g_missingName = "glGetProgramivARB";  // the last one, after 17 successes
    EXPECT_EQ(LoadVertexProgramEntryPoints(FakeTest, FakeLookup), 1);
    EXPECT_EQ(g_lookedUp.size(), 18u);
    // This name was looked up first and got an address, yet it is null now: one failure takes back
    // the whole group.
    EXPECT_EQ(gpu::glProgramStringARB, nullptr);
    EXPECT_EQ(gpu::glBindProgramARB, nullptr);
    EXPECT_EQ(gpu::glVertexAttribPointerARB, nullptr);
    EXPECT_EQ(gpu::glGetProgramivARB, nullptr);

    // The lookup stops at the first null address.
    g_missingName = "glClientActiveTextureARB";
    g_lookedUp.clear();
    EXPECT_EQ(LoadMultitextureEntryPoints(FakeTest, FakeLookup), 1);
    // The first name succeeds; the second is recorded, then refused, and the remaining six are not
    // asked for.
    EXPECT_EQ(g_lookedUp.size(), 2u);
    EXPECT_EQ(gpu::glActiveTextureARB, nullptr);
}

}  // namespace
