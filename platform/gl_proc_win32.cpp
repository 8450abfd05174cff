// GL entry points on Windows: wglGetProcAddress for what the driver adds, opengl32's own
// exports for the GL 1.1 core (which wglGetProcAddress does not hand out).
#include "platform/gl_proc.h"

#include <windows.h>

PlGlProc PlGlProcAddress(const char* name) {
    PROC proc = wglGetProcAddress(name);
    // Some drivers answer a failed look-up with a small number instead of null.
    const intptr_t value = reinterpret_cast<intptr_t>(proc);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        static HMODULE openGl = LoadLibraryA("opengl32.dll");
        proc = openGl ? GetProcAddress(openGl, name) : nullptr;
    }
    return reinterpret_cast<PlGlProc>(proc);
}
