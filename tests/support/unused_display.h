// A display name that no X server answers, for tests of start-up without a display.
// Checked rather than assumed: no socket or lock file for the number, and a connection
// attempt fails.
#pragma once

#include <X11/Xlib.h>
#include <unistd.h>

#include <string>

namespace testsupport {

inline std::string UnusedDisplayName() {
    for (int n = 4000; n < 6000; ++n) {
        const std::string number = std::to_string(n);
        if (access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) == 0) continue;
        if (access(("/tmp/.X" + number + "-lock").c_str(), F_OK) == 0) continue;
        const std::string name = ":" + number;
        if (Display* d = XOpenDisplay(name.c_str())) {
            XCloseDisplay(d);
            continue;
        }
        return name;
    }
    return "";
}

}  // namespace testsupport
