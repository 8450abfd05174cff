/*
 * Fetches GL entry points through GLX, keeping no state between calls.
 */
#include "platform/gl_proc.h"

#include <GL/glx.h>

PlGlProc PlGlProcAddress(const char* name) { return glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)); }
