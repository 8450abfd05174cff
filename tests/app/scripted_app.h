// The application with a script in place of its main loop, after a real start-up, for the
// tests of its commands and playback on a real window; and a message-box responder that
// keeps what it was shown.
#pragma once

#include "app/my_app.h"

#include "platform/dialogs.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "tests/app/app_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace apptest {

inline const GlInitSettings PROGRAM{0, 0, 700, 700, 16, 0, 8};

// Runs a script in place of the main loop, after a real start-up; a frame ends a loop pass.
class CScriptedApp : public CMyApp {
public:
    void MessageLoop() override { m_script(*this); }
    void OnFrame() override {
        if (m_onePass)
            PlPostMessage(m_window, WM_APP_QUIT, 0, 0);
        else
            CMyApp::OnFrame();
    }
    void Command(uint32_t command) { PlSendMessage(m_window, WM_COMMAND, command, 0); }
    // One pass of the application's own loop: step, queue (panel, accelerators), frame.
    void OnePass() {
        m_onePass = true;
        CMyApp::MessageLoop();
        m_onePass = false;
    }
    void Drain() {
        PlMessage m;
        while (PlPeekMessage(&m)) PlDispatchMessage(m);
    }
    bool Checked(uint32_t command) { return PlIsMenuItemChecked(m_window, command); }

    std::function<void(CScriptedApp&)> m_script;
    bool m_onePass = false;
};

inline void RunScript(std::function<void(CScriptedApp&)> script) {
    ScratchFolder scratch;
    CScriptedApp app;
    app.m_script = std::move(script);
    ASSERT_EQ(app.Run(&PROGRAM, nullptr), 0) << (GetErrorText() ? GetErrorText() : "");
}

struct Box {
    int calls = 0;
    std::string text;
    uint32_t type = 0;
};
inline int Answer(const char* text, const char*, uint32_t type, void* context) {
    Box* b = static_cast<Box*>(context);
    ++b->calls;
    b->text = text;
    b->type = type;
    return PL_IDOK;
}

}  // namespace apptest
