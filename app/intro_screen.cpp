// The intro screen of a scripted run: a picture shown in place of the scene until the demo
// hides it again (the frame draws it, app/frame.cpp).
#include "app/my_app.h"

#include "image/tga_image.h"

#include <GL/gl.h>

void CMyApp::ShowIntro(const char* path) {
    if (m_introTexture) {
        GLuint name = m_introTexture;
        glDeleteTextures(1, &name);
    }
    m_introTexture = 0;
    m_introShown = true;
    TgaImage image;
    // No path names no file: the notice shows.
    if (path && image.read(path) == 0) m_introTexture = image.createTexture(0, 0, 0, 0, 0);
}

void CMyApp::HideIntro() { m_introShown = false; }
