// The Win32 side of a platform window, shared by the platform's Win32 sources (the backend,
// the menu, the accelerators, message boxes and template dialogs). Not for other modules.
#pragma once

#include "platform/internal.h"

#include <windows.h>

#include <bitset>
#include <string>

struct PlWin32Dialog;  // dialog_win32.cpp

struct PlToolkitWindow {
    HWND hwnd = nullptr;
    HMENU menu = nullptr;             // the menu bar set by PlSetMenu (menu_win32.cpp), or null
    PlWin32Dialog* dialog = nullptr;  // for dialogs: their state
    std::bitset<256> down;            // keys pressed while the window had the focus
    std::bitset<256> extended;        // ... and whether each came from the extended block
};

inline HWND PlHwndOf(PlWindow w) { return w && w->toolkit ? w->toolkit->hwnd : nullptr; }
inline PlWin32Dialog* PlWin32DialogOf(PlWindow w) { return w && w->toolkit ? w->toolkit->dialog : nullptr; }

// UTF-8 to UTF-16 for the wide system calls.
std::wstring PlWide(const char* text);
// UTF-16 to UTF-8.
std::string PlNarrow(const wchar_t* text);
HINSTANCE PlInstance();

// Modeless dialogs whose keys the message pump hands to the dialog manager (Tab, Enter,
// Escape), and their bookkeeping (dialog_win32.cpp), called by the backend.
bool PlDialogPreTranslate(MSG* msg);
void PlDialogBackendShow(PlWindow dialog, PlShow how);
void PlDialogBackendFocus(PlWindow dialog);
void PlDialogBackendDestroy(PlWindow dialog);
void PlDialogDestroyChildren(PlWindow window);
// Child dialogs are owned pop-ups over the parent's client area: they follow it when it
// moves or resizes, and the parent keeps its activation while one of them has the focus.
void PlDialogFollowOwner(PlWindow window);
bool PlDialogBelongsTo(PlWindow window, HWND hwnd);
// Shows the window's visible child dialogs again, which puts them on top of it.
void PlDialogRaise(PlWindow window);
// Menu side (menu_win32.cpp): frees the window's menu.
void PlMenuDestroy(PlWindow window);

// The program's resources that hold exactly a table (menu_win32.cpp, accelerator_win32.cpp,
// dialog_win32.cpp), or null when there is none: what the backend uses in place of building
// the menu, accelerators or dialog itself.
struct PlMenuItem;
struct PlAccelerator;
struct PlDialogTemplate;
HMENU PlMenuFromResources(const PlMenuItem* items);
HACCEL PlAcceleratorsFromResources(const PlAccelerator* table, int count);
const void* PlDialogFromResources(const PlDialogTemplate& dialogTemplate, bool modal);
