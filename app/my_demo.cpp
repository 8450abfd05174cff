#include "app/my_demo.h"

#include "app/my_app.h"
#include "image/tga_image.h"
#include "platform/time.h"

#include <GL/gl.h>

bool CMyDemo::OnWindowMessage(int message, int wParam, int lParam) {
    PlSendMessage(m_app->m_window, static_cast<uint32_t>(message), static_cast<WParam>(wParam),
                  static_cast<LParam>(lParam));
    return false;
}

bool CMyDemo::OnData(int index, float value) {
    m_app->SetCameraValue(index, value);
    return false;
}

bool CMyDemo::OnOtherToken(uint32_t word) {
    if (word == DEMO_WORD_INTR) {
        if (m_app->m_introTexture) {
            GLuint name = m_app->m_introTexture;
            glDeleteTextures(1, &name);
        }
        m_app->m_introTexture = 0;
        m_app->m_introShown = true;
        const char* path = NextToken();
        TgaImage image;
        // A line without a path names no file: the notice shows.
        if (path && image.read(path) == 0) m_app->m_introTexture = image.createTexture(0, 0, 0, 0, 0);
        return false;
    }
    if (word == DEMO_WORD_REST) {
        m_app->m_introShown = false;
        m_startTick = PlTickMs();
        return false;
    }
    return true;
}
