// Binding of the three ARB extensions the renderer needs on top of OpenGL 1.1.
//
// Contract:
//  - One process-wide pointer per entry point, in namespace gpu and named exactly like
//    the entry point (callers write gpu::glBindBufferARB(...)); null until its loader
//    succeeds.
//  - Each loader first tests its extension in the current context's extension string,
//    then looks its entry points up one by one in table order. A missing extension or
//    the first null address makes it clear all of its own pointers and return 1; on
//    success it returns 0 with every pointer set. Other loaders' pointers are untouched.
//  - Call with the rendering context current. The lookup is the platform layer's
//    (PlGlProcAddress, glXGetProcAddress); Mesa hands out an address for any name, so
//    there the extension string decides.
//  - The two-argument forms take the extension test and the address lookup as
//    parameters (for tests and other windowing layers); the plain forms use
//    IsExtensionSupported and PlGlProcAddress.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/gl_proc.h"

// X-macro tables: X(pointer type, entry point), in lookup order.
#define LOD_MULTITEXTURE_ENTRY_POINTS(X)                         \
    X(PFNGLACTIVETEXTUREARBPROC, glActiveTextureARB)             \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, glClientActiveTextureARB) \
    X(PFNGLMULTITEXCOORD2FARBPROC, glMultiTexCoord2fARB)         \
    X(PFNGLMULTITEXCOORD3FARBPROC, glMultiTexCoord3fARB)         \
    X(PFNGLMULTITEXCOORD4FARBPROC, glMultiTexCoord4fARB)         \
    X(PFNGLMULTITEXCOORD2FVARBPROC, glMultiTexCoord2fvARB)       \
    X(PFNGLMULTITEXCOORD3FVARBPROC, glMultiTexCoord3fvARB)       \
    X(PFNGLMULTITEXCOORD4FVARBPROC, glMultiTexCoord4fvARB)

#define LOD_VERTEX_PROGRAM_ENTRY_POINTS(X)                                 \
    X(PFNGLPROGRAMSTRINGARBPROC, glProgramStringARB)                       \
    X(PFNGLBINDPROGRAMARBPROC, glBindProgramARB)                           \
    X(PFNGLGENPROGRAMSARBPROC, glGenProgramsARB)                           \
    X(PFNGLDELETEPROGRAMSARBPROC, glDeleteProgramsARB)                     \
    X(PFNGLPROGRAMENVPARAMETER4FVARBPROC, glProgramEnvParameter4fvARB)     \
    X(PFNGLPROGRAMENVPARAMETER4FARBPROC, glProgramEnvParameter4fARB)       \
    X(PFNGLPROGRAMLOCALPARAMETER4FARBPROC, glProgramLocalParameter4fARB)   \
    X(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC, glProgramLocalParameter4fvARB) \
    X(PFNGLVERTEXATTRIBPOINTERARBPROC, glVertexAttribPointerARB)           \
    X(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, glEnableVertexAttribArrayARB)   \
    X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, glDisableVertexAttribArrayARB) \
    X(PFNGLVERTEXATTRIB2FARBPROC, glVertexAttrib2fARB)                     \
    X(PFNGLVERTEXATTRIB3FARBPROC, glVertexAttrib3fARB)                     \
    X(PFNGLVERTEXATTRIB4FARBPROC, glVertexAttrib4fARB)                     \
    X(PFNGLVERTEXATTRIB2FVARBPROC, glVertexAttrib2fvARB)                   \
    X(PFNGLVERTEXATTRIB3FVARBPROC, glVertexAttrib3fvARB)                   \
    X(PFNGLVERTEXATTRIB4FVARBPROC, glVertexAttrib4fvARB)                   \
    X(PFNGLGETPROGRAMIVARBPROC, glGetProgramivARB)

#define LOD_VERTEX_BUFFER_ENTRY_POINTS(X)                  \
    X(PFNGLBINDBUFFERARBPROC, glBindBufferARB)             \
    X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB)       \
    X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB)             \
    X(PFNGLBUFFERDATAARBPROC, glBufferDataARB)             \
    X(PFNGLBUFFERSUBDATAARBPROC, glBufferSubDataARB)       \
    X(PFNGLGETBUFFERSUBDATAARBPROC, glGetBufferSubDataARB) \
    X(PFNGLMAPBUFFERARBPROC, glMapBufferARB)               \
    X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB)

namespace gpu {

#define LOD_DECLARE_ENTRY_POINT(type, name) extern type name;
LOD_MULTITEXTURE_ENTRY_POINTS(LOD_DECLARE_ENTRY_POINT)
LOD_VERTEX_PROGRAM_ENTRY_POINTS(LOD_DECLARE_ENTRY_POINT)
LOD_VERTEX_BUFFER_ENTRY_POINTS(LOD_DECLARE_ENTRY_POINT)
#undef LOD_DECLARE_ENTRY_POINT

// Any entry point's address, as the windowing layer's lookup returns it.
using ProcAddress = PlGlProc;
// Whole-word test of an extension name (IsExtensionSupported in normal use).
using ExtensionTest = bool (*)(const char* name);
// Address of a named entry point or null (PlGlProcAddress in normal use).
using ProcLookup = ProcAddress (*)(const char* name);

// The platform layer's lookup (PlGlProcAddress) that the plain loaders use.
ProcAddress LookupProcAddress(const char* name);

}  // namespace gpu

// GL_ARB_multitexture. 0 on success, 1 on failure (all its pointers null).
int LoadMultitextureEntryPoints();
int LoadMultitextureEntryPoints(gpu::ExtensionTest test, gpu::ProcLookup lookup);
// GL_ARB_vertex_program.
int LoadVertexProgramEntryPoints();
int LoadVertexProgramEntryPoints(gpu::ExtensionTest test, gpu::ProcLookup lookup);
// GL_ARB_vertex_buffer_object.
int LoadVertexBufferEntryPoints();
int LoadVertexBufferEntryPoints(gpu::ExtensionTest test, gpu::ProcLookup lookup);
