// The runner's view of the X server: which window is a program's, and giving it the keys.
//
// Contract:
//  - RunWindowPid reads the _NET_WM_PID property the toolkit puts on a program's windows (0
//    when a window has none); RunWindowName its WM_NAME ("" when none).
//  - RunFindWindowOf walks the whole tree below `from`, breadth first, and returns the first
//    window that process `pid` created whose name is not empty and starts with `prefix` (0
//    when none); with `viewableOnly`, only a window that is mapped and shown counts. Breadth first, the program's
//    top-level window comes before its child windows (which have no name) whether it is a child of the root or of a
//    frame that a window manager put around it.
//  - Windows may vanish while the tree is walked (other programs on the same server):
//    RunOpenDisplay installs an error handler that ignores such errors instead of ending
//    the process, as Xlib's default does.
//  - Needs an open display; allocates only what Xlib returns for the walk, freed at once.
#pragma once

#include <X11/Xlib.h>

#include <string>

Display* RunOpenDisplay(const char* name = nullptr);
long RunWindowPid(Display* dpy, Window w);
std::string RunWindowName(Display* dpy, Window w);
bool RunWindowViewable(Display* dpy, Window w);
Window RunFindWindowOf(Display* dpy, Window from, long pid, const std::string& prefix, bool viewableOnly);
