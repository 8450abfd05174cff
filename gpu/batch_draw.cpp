#include "gpu/batch_draw.h"

#include <cstdio>
#include <cstring>

#include "gpu/extension_string.h"

namespace gpu {
PFNGLMULTIDRAWELEMENTSINDIRECTPROC glMultiDrawElementsIndirect = nullptr;
PFNGLVERTEXATTRIBDIVISORARBPROC glVertexAttribDivisorARB = nullptr;
}  // namespace gpu

namespace {

const char* const NEEDED[] = {"GL_ARB_multi_draw_indirect", "GL_ARB_base_instance", "GL_ARB_instanced_arrays"};

void Clear() {
    gpu::glMultiDrawElementsIndirect = nullptr;
    gpu::glVertexAttribDivisorARB = nullptr;
}

}  // namespace

bool BatchVersionAtLeast(const char* version, int major, int minor) {
    int a = 0, b = 0;
    if (!version || std::sscanf(version, "%d.%d", &a, &b) != 2) return false;
    return a > major || (a == major && b >= minor);
}

int LoadBatchEntryPoints(const char* version, gpu::ExtensionTest test, gpu::ProcLookup lookup, BatchError& why) {
    Clear();
    why.clear();
    if (!test || !lookup) {
        why.set("no extension test or address lookup");
        return 1;
    }
    if (!BatchVersionAtLeast(version, 4, 3)) {
        char missing[160] = {};
        for (const char* name : NEEDED) {
            if (test(name)) continue;
            if (missing[0]) std::strncat(missing, ", ", sizeof missing - std::strlen(missing) - 1);
            std::strncat(missing, name, sizeof missing - std::strlen(missing) - 1);
        }
        if (missing[0]) {
            why.set(
                "needs OpenGL 4.3 or GL_ARB_multi_draw_indirect, GL_ARB_base_instance and "
                "GL_ARB_instanced_arrays; this driver (OpenGL %.40s) lacks %s",
                version ? version : "of no version", missing);
            return 1;
        }
    }
    gpu::glMultiDrawElementsIndirect =
        reinterpret_cast<PFNGLMULTIDRAWELEMENTSINDIRECTPROC>(lookup("glMultiDrawElementsIndirect"));
    gpu::ProcAddress divisor = lookup("glVertexAttribDivisorARB");
    if (!divisor) divisor = lookup("glVertexAttribDivisor");
    gpu::glVertexAttribDivisorARB = reinterpret_cast<PFNGLVERTEXATTRIBDIVISORARBPROC>(divisor);
    if (!gpu::glMultiDrawElementsIndirect || !gpu::glVertexAttribDivisorARB) {
        why.set("the driver gives no address for %s",
                gpu::glMultiDrawElementsIndirect ? "glVertexAttribDivisor" : "glMultiDrawElementsIndirect");
        Clear();
        return 1;
    }
    return 0;
}

int LoadBatchEntryPoints(BatchError& why) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return LoadBatchEntryPoints(version, IsExtensionSupported, gpu::LookupProcAddress, why);
}
