// What the batched tank passes need beyond the three ARB extensions: one indirect
// multi-draw per pass, whose commands pick a base instance, and per-instance attributes.
//
// Contract:
//  - LoadBatchEntryPoints binds gpu::glMultiDrawElementsIndirect and
//    gpu::glVertexAttribDivisorARB when the context offers OpenGL 4.3 or all of
//    GL_ARB_multi_draw_indirect, GL_ARB_base_instance and GL_ARB_instanced_arrays (the
//    divisor under its extension's name, else the core one). Returns 0 with both set, or 1
//    with both null and `why` saying what the driver lacks (and its GL version); the
//    programs then keep the per-tank path only. The four-argument form takes the version
//    string, the extension test and the address lookup (for tests); the plain form asks the
//    current context (GL_VERSION, IsExtensionSupported, PlGlProcAddress).
//  - BatchVersionAtLeast reads "major.minor" at the head of a GL_VERSION string.
//  - Needs a current context for the plain form; nothing allocates.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/error_text.h"
#include "gpu/extensions.h"

namespace gpu {
extern PFNGLMULTIDRAWELEMENTSINDIRECTPROC glMultiDrawElementsIndirect;
extern PFNGLVERTEXATTRIBDIVISORARBPROC glVertexAttribDivisorARB;
}  // namespace gpu

using BatchError = ErrorText<256>;

bool BatchVersionAtLeast(const char* version, int major, int minor);
int LoadBatchEntryPoints(const char* version, gpu::ExtensionTest test, gpu::ProcLookup lookup, BatchError& why);
int LoadBatchEntryPoints(BatchError& why);
