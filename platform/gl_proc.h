// The address of a GL entry point by name, from the window system's lookup.
//
// Contract:
//  - PlGlProcAddress(name) is glXGetProcAddress of the name, or null. An address means
//    something only for a context that offers the entry point: Mesa hands out one for
//    any name, so a caller tests the extension string first. Needs no open display and
//    allocates nothing.
//  - On Windows it is wglGetProcAddress (which needs a current context), and for the GL 1.1
//    core, which that does not give, opengl32's own export of the name.
#pragma once

using PlGlProc = void (*)();

PlGlProc PlGlProcAddress(const char* name);
