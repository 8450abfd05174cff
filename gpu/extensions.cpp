/*
 * Defines the extension pointers and fills them through tables generated by the same X-macros, so
 * the pointers, the names looked up and the setters stay in step. Each loader hands its extension
 * name and its table to one shared template, which leaves the group either wholly set or wholly
 * null. The forms without parameters pass the real extension test and the platform lookup to the
 * forms that take them.
 */
#include "gpu/extensions.h"

#include <cstddef>

#include "gpu/extension_string.h"
#include "platform/gl_proc.h"

namespace gpu {

#define LOD_DEFINE_ENTRY_POINT(type, name) type name = nullptr;
LOD_MULTITEXTURE_ENTRY_POINTS(LOD_DEFINE_ENTRY_POINT)
LOD_VERTEX_PROGRAM_ENTRY_POINTS(LOD_DEFINE_ENTRY_POINT)
LOD_VERTEX_BUFFER_ENTRY_POINTS(LOD_DEFINE_ENTRY_POINT)
#undef LOD_DEFINE_ENTRY_POINT

ProcAddress LookupProcAddress(const char* name) { return PlGlProcAddress(name); }

}  // namespace gpu

namespace {

// One row of a loader's table: the entry point's name and a setter for its pointer
// (the pointers have distinct types, so each row converts for its own).
struct EntryPoint {
    const char* name;
    void (*set)(gpu::ProcAddress address);
};

// #name makes the lookup string and gpu::name the target, so both come from one macro entry. The
// lambda captures nothing, which is what lets it convert to the plain function pointer in
// EntryPoint.
#define LOD_ENTRY_POINT_ROW(type, name) {#name, [](gpu::ProcAddress p) { gpu::name = reinterpret_cast<type>(p); }},

const EntryPoint MULTITEXTURE_POINTS[] = {LOD_MULTITEXTURE_ENTRY_POINTS(LOD_ENTRY_POINT_ROW)};
const EntryPoint VERTEX_PROGRAM_POINTS[] = {LOD_VERTEX_PROGRAM_ENTRY_POINTS(LOD_ENTRY_POINT_ROW)};
const EntryPoint VERTEX_BUFFER_POINTS[] = {LOD_VERTEX_BUFFER_ENTRY_POINTS(LOD_ENTRY_POINT_ROW)};

#undef LOD_ENTRY_POINT_ROW

// Count is deduced from the table, so a new X-macro entry needs no change here. A null test or
// lookup is treated like a missing extension. If the third lookup gives null, two pointers are
// already set by then; the loop stops and the clearing pass below takes them back.
template <size_t Count>
int LoadEntryPoints(const char* extension, const EntryPoint (&table)[Count], gpu::ExtensionTest test,
                    gpu::ProcLookup lookup) {
    bool ok = test != nullptr && lookup != nullptr && test(extension);
    for (size_t i = 0; ok && i < Count; ++i) {
        gpu::ProcAddress address = lookup(table[i].name);
        table[i].set(address);
        if (address == nullptr) ok = false;
    }
    if (ok) return 0;
    // This also drops pointers left by an earlier successful load, so after a failure none of the
    // group can be called by mistake.
    for (const EntryPoint& entry : table) entry.set(nullptr);
    return 1;
}

}  // namespace

int LoadMultitextureEntryPoints(gpu::ExtensionTest test, gpu::ProcLookup lookup) {
    return LoadEntryPoints("GL_ARB_multitexture", MULTITEXTURE_POINTS, test, lookup);
}
int LoadVertexProgramEntryPoints(gpu::ExtensionTest test, gpu::ProcLookup lookup) {
    return LoadEntryPoints("GL_ARB_vertex_program", VERTEX_PROGRAM_POINTS, test, lookup);
}
int LoadVertexBufferEntryPoints(gpu::ExtensionTest test, gpu::ProcLookup lookup) {
    return LoadEntryPoints("GL_ARB_vertex_buffer_object", VERTEX_BUFFER_POINTS, test, lookup);
}

int LoadMultitextureEntryPoints() { return LoadMultitextureEntryPoints(IsExtensionSupported, gpu::LookupProcAddress); }
int LoadVertexProgramEntryPoints() {
    return LoadVertexProgramEntryPoints(IsExtensionSupported, gpu::LookupProcAddress);
}
int LoadVertexBufferEntryPoints() { return LoadVertexBufferEntryPoints(IsExtensionSupported, gpu::LookupProcAddress); }
