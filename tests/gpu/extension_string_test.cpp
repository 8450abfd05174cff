/*
 * Checks that an extension name is found only as a whole word of a space-separated list, using a
 * table of lists, names and expected answers, and that the query on the live driver answers false
 * when no GL context is current.
 */
#include "gpu/extension_string.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* extensions;
    const char* name;
    bool found;
};

TEST(ExtensionString, WholeWordOnly) {
    // A lookalike must not end the search: where a longer word comes first, the exact word after
    // it still counts.
    const Case cases[] = {
        {"GL_ARB_multitexture GL_ARB_vertex_program", "GL_ARB_multitexture", true},
        {"GL_ARB_multitexture GL_ARB_vertex_program", "GL_ARB_vertex_program", true},  // at the end
        {"GL_ARB_vertex_program2", "GL_ARB_vertex_program", false},
        {"GL_NV_ARB_vertex_program", "GL_ARB_vertex_program", false},
        {"GL_ARB_vertex_program2 GL_ARB_vertex_program", "GL_ARB_vertex_program", true},  // later hit
        {"GL_XGL_ARB_vertex_program GL_ARB_vertex_program ", "GL_ARB_vertex_program", true},
        {"GL_ARB_vertex_program", "GL_ARB_vertex", false},
        {"", "GL_ARB_vertex_program", false},
        {nullptr, "GL_ARB_vertex_program", false},
        {"GL_A GL_B", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtensionStringHas(c.extensions, c.name), c.found)
            << (c.extensions ? c.extensions : "(null)") << " / " << c.name;
    }
}

TEST(ExtensionString, NoCurrentContextMeansUnsupported) { EXPECT_FALSE(IsExtensionSupported("GL_ARB_multitexture")); }

}  // namespace
