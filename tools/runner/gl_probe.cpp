// lodglprobe: prints the GL vendor, renderer and version that the display in DISPLAY gives
// a plain double-buffered RGBA context (a legacy one, as the programs ask for), one
// "NAME=value" line each. Exit status 1 with an "ERROR: " line when there is no display or
// no such context.
#include <GL/gl.h>

#include <cstdio>

#include "platform/gl_window.h"

namespace {

const char* Text(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "unknown";
}

}  // namespace

int main() {
    PlGlWindow window;
    PlGlWindowError error;
    if (PlGlWindowOpen(nullptr, 8, 8, false, false, &window, error) != 0) {
        std::printf("ERROR: %s\n", error.get());
        return 1;
    }
    std::printf("GL_VENDOR=%s\nGL_RENDERER=%s\nGL_VERSION=%s\n", Text(GL_VENDOR), Text(GL_RENDERER), Text(GL_VERSION));
    PlGlWindowClose(&window);
    return 0;
}
