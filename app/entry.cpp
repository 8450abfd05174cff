#include "app/entry.h"

#include "app/heap_tuning.h"
#include "app/my_app.h"
#include "profile/profile.h"

#include <cstdio>

int ProgramEntry() {
    // Before the window and the GL driver: the driver allocates on every draw.
    AppTuneHeap();
    CMyApp* app = new CMyApp;
    // Shown, double-buffered, 700 x 700 client area, any acceleration.
    const GlInitSettings settings{0, 0, 700, 700, 16, 0, 8};
    if (app->Run(&settings, nullptr) != 0) {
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
