// The benchmark's demo player: the recorder and player of demo/ with the application's
// own handlers. A played WMSG line is sent to the render window at once (the application
// runs that message before the step goes on), a DATA line sets a fly-camera value, INTR
// shows an intro picture (read from the named TGA file; without it the frame shows a
// notice) and REST hides it and restarts the clock. Any other word halts the playback at
// its line. Keys go through the base player's synthetic key events. A played WM_CLOSE is
// remembered (m_closeSent, cleared by the application when it starts a playback): the
// program then ends with the demo instead of ending the playback first.
#pragma once

#include "demo/demo_player.h"

class CMyApp;

class CMyDemo : public CDemoPlayer {
public:
    explicit CMyDemo(CMyApp* app) : m_app(app) {}

    bool OnWindowMessage(int message, int wParam, int lParam) override;
    bool OnData(int index, float value) override;
    bool OnOtherToken(uint32_t word) override;

    CMyApp* m_app;
    bool m_closeSent = false;  // a played line has closed the program (WMSG 16)
};
