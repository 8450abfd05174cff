// Windows, the message queue, key state, keyboard focus and mouse capture.
//
// One thread does everything. A window is a handle with one window procedure (a
// module that wants to see a window's messages first installs its own procedure and
// calls the previous one itself), a user-data slot, a client size, a title and a
// visibility. Messages are posted into the one queue (asynchronous) or sent (the
// window's procedure runs before PlSendMessage returns). PlPeekMessage takes the next
// message without waiting; when the queue is empty it first lets the toolkit turn its
// pending events into messages. The key state read by PlIsKeyDown is the one that key
// messages already taken from the queue have established, so synthetic key events,
// which go through the same queue, change it only when they are taken.
//
// Toolkit windows (PlCreateWindow) need an open display (PlOpenDisplay); message-only
// windows (PlCreateMessageWindow) have no on-screen part and work without one.
#pragma once

#include "platform/messages.h"

#include <cstdint>

struct PlWindowRec;
using PlWindow = PlWindowRec*;

using PlWindowProc = LResult (*)(PlWindow window, uint32_t message, WParam wParam, LParam lParam);

struct PlMessage {
    PlWindow window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
    uint32_t time;       // millisecond tick when the message was queued
    uint32_t character;  // key-down only: the character the key typed, 0 for none
};

// Opens the X display named by the environment and hands it to the toolkit. False when
// no display can be opened; the toolkit is then never touched. Opening twice is harmless.
bool PlOpenDisplay();
bool PlDisplayIsOpen();

enum : uint32_t {
    PL_STYLE_POPUP = 0x1,    // no frame, placed at (x, y)
    PL_STYLE_TOPMOST = 0x2,  // stays above other windows
    PL_STYLE_DBLCLKS = 0x4,  // a second quick left press gives WM_LBUTTONDBLCLK
};
constexpr int PL_DEFAULT_POS = INT32_MIN;

struct PlWindowDesc {
    const char* title = "";
    int x = PL_DEFAULT_POS, y = PL_DEFAULT_POS;
    int clientWidth = 0, clientHeight = 0;  // the whole inside of the window
    uint32_t style = 0;
    PlWindowProc proc = nullptr;  // receives WM_SIZE already during creation
};

// A top-level toolkit window with a render area filling its inside. Null without a display.
// WM_SIZE with the render area's size is sent before this returns.
PlWindow PlCreateWindow(const PlWindowDesc& desc);
PlWindow PlCreateMessageWindow(PlWindowProc proc);
// Destroys the window and drops its queued messages. Null is ignored.
void PlDestroyWindow(PlWindow window);
bool PlIsWindow(PlWindow window);

PlWindowProc PlGetWindowProc(PlWindow window);
PlWindowProc PlSetWindowProc(PlWindow window, PlWindowProc proc);  // returns the previous one
void* PlGetUserData(PlWindow window);
void PlSetUserData(PlWindow window, void* data);

void PlSetWindowTitle(PlWindow window, const char* title);
const char* PlGetWindowTitle(PlWindow window);  // never null
void PlGetClientSize(PlWindow window, int* width, int* height);

enum PlShow { PL_HIDE, PL_SHOW_NORMAL, PL_SHOW_MAXIMIZED, PL_SHOW_MINIMIZED_NOACTIVATE };
void PlShowWindow(PlWindow window, PlShow how);
bool PlIsWindowVisible(PlWindow window);
// Raises the window and gives its render area the keyboard focus.
void PlSetForegroundWindow(PlWindow window);

// The default handling of a message: no message has a default action here (a close
// request in particular does not destroy the window); the result is 0.
LResult PlDefWindowProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam);

bool PlPostMessage(PlWindow window, uint32_t message, WParam wParam, LParam lParam);
// Runs the window's procedure now and returns its result; 0 for a destroyed window.
LResult PlSendMessage(PlWindow window, uint32_t message, WParam wParam, LParam lParam);
// Takes the next message without waiting; false when there is none.
bool PlPeekMessage(PlMessage* out);
// A key-down that typed a character posts WM_CHAR (wParam = the character) behind it.
void PlTranslateMessage(const PlMessage& msg);
LResult PlDispatchMessage(const PlMessage& msg);
// Lets the toolkit turn pending events into messages (done by PlPeekMessage on an empty queue).
void PlPumpEvents();
// Drops every queued message (tests, and a clean start).
void PlClearQueue();
int PlQueuedMessageCount();

// Key state established by the key messages taken so far.
bool PlIsKeyDown(uint32_t virtualKey);

enum : uint32_t {
    PL_KEY_UP = 0x2,        // a release; otherwise a press
    PL_KEY_EXTENDED = 0x1,  // the extended-key mark (arrow block rather than keypad)
};
// Queues a synthetic key press or release for the window that has the keyboard focus,
// exactly as a real key would arrive.
void PlSyntheticKey(uint32_t virtualKey, uint32_t flags);

// Keyboard focus: the window whose render area receives key messages, or null.
PlWindow PlSetFocus(PlWindow window);  // returns the previous focus
PlWindow PlGetFocus();

// Mouse capture: drags that leave the render area keep reaching the capturing window.
PlWindow PlSetCapture(PlWindow window);  // returns the previous capture
void PlReleaseCapture();
PlWindow PlGetCapture();
