#include "app/my_demo.h"

#include "app/my_app.h"
#include "platform/time.h"

bool CMyDemo::OnWindowMessage(int message, int wParam, int lParam) {
    if (message == WM_CLOSE) m_closeSent = true;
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
        m_app->ShowIntro(NextToken());
        return false;
    }
    if (word == DEMO_WORD_REST) {
        m_app->HideIntro();
        // Taken after HideIntro, so the time spent hiding the picture falls before the new start.
        m_startTick = PlTickMs();
        return false;
    }
    return true;
}
