#include "app/entry.h"

#include "app/heap_tuning.h"
#include "app/my_app.h"
#include "profile/profile.h"

#include <cstdio>

int ProgramEntry() {
    // Before the window and the GL driver: the driver allocates on every draw.
    AppTuneHeap();
    CMyApp* app = new CMyApp;
    if (app->Run(&APP_WINDOW_SETTINGS, nullptr) != 0) {
        const char* text = GetErrorText();
        std::printf("ERROR: %s\r\n", text ? text : "");
        std::fflush(stdout);
        delete app;
        return 1;
    }
    PrintProfileReport();
    std::fflush(stdout);
    delete app;
    return 0;
}
