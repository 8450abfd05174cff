// The statistics text as the frame draws it, rendered off-screen for comparison with a
// program's screenshot. Kept apart from the X11 helpers: the text module's Font and
// Xlib's Font are different types of the same name.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// Draws `text` as the frame's statistics text into a w x h area: the text module's
// default font, pen at (w - 150, h - 30), scale 1.5, black, through the plain vertex
// program, on white. Fills `covered` (rows from the top, w × h entries) with the pixels
// the text turned black. False with a reason in `error` when no GL context can be had.
bool RenderStatisticsText(int w, int h, const std::string& text, std::vector<bool>* covered, std::string* error);

}  // namespace e2e
