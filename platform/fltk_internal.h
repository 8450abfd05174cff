// The toolkit side of a platform window, shared by the platform's FLTK sources (the backend,
// the menu bar and the template dialogs). Not for other modules.
#pragma once

#include "platform/dialog_template.h"
#include "platform/internal.h"

#define FL_INTERNALS 1
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <bitset>
#include <vector>

class PlRenderArea;
struct PlMenuBars;  // menu.cpp

// The top-level window: a band at the top (for a menu bar) and the render area below it,
// which is the window's client area as the rest of the system sees it.
class PlMainWindow : public Fl_Window {
public:
    PlMainWindow(PlWindow owner, int x, int y, int w, int h);
    void show() override;
    void resize(int x, int y, int w, int h) override;
    // Reserves `height` pixels at the top; the render area shrinks by as much.
    void SetTopBand(int height);
    int TopBand() const { return m_band; }
    void Layout();

    PlWindow m_owner;
    PlRenderArea* m_area = nullptr;
    PlMenuBars* m_menus = nullptr;
    Colormap m_colormap = 0;
    bool m_active = false;

private:
    int m_band = 0;
};

// The render area: a child X window with the visual chosen for GL, turning toolkit
// input events into window messages.
class PlRenderArea : public Fl_Window {
public:
    PlRenderArea(PlWindow owner, const XVisualInfo& visual, Colormap colormap, int x, int y, int w, int h);
    void show() override;
    void draw() override {}
    int handle(int event) override;
    // Releases, through the queue, every key pressed here and not yet released: for when the
    // key-ups will go elsewhere (the focus leaves, a menu grabs the keyboard).
    void ReleaseHeldKeys();

private:
    void PostMouse(uint32_t message, uint32_t buttons);

    PlWindow m_owner;
    XVisualInfo m_visual;
    Colormap m_colormap;
    std::bitset<256> m_down;      // keys pressed while the area had the focus
    std::bitset<256> m_extended;  // ... and whether each came from the extended block
};

// A dialog built from a template (dialog_template.h): a child window placed in its parent's
// client area, or a top-level window. Enter and Escape typed anywhere in it become the
// default button's command and PL_IDCANCEL.
class PlDialogWindow : public Fl_Window {
public:
    PlDialogWindow(PlWindow dialog, int x, int y, int w, int h);
    int handle(int event) override;

    struct Item {
        int id;
        PlControlKind kind;
        Fl_Widget* widget;
    };

    PlWindow m_dialog;            // the dialog's platform window
    PlWindow m_parent = nullptr;  // the parent of a child, the owner of a top-level dialog
    PlDialogProc m_proc = nullptr;
    std::vector<Item> m_items;  // in template order (the tab order)
    bool m_child = false;
    bool m_modal = false;
    bool m_ended = false;  // a modal dialog's PlEndDialog came
    intptr_t m_result = 0;
    int m_clientX = 0, m_clientY = 0;  // a child's place in the parent's client area
    int m_width = 0, m_height = 0;     // its size, frame included
    int m_defaultId = PL_IDOK;
};

struct PlToolkitWindow {
    PlMainWindow* main = nullptr;
    PlDialogWindow* dialog = nullptr;
};

inline PlMainWindow* PlMainOf(PlWindow w) { return w && w->toolkit ? w->toolkit->main : nullptr; }
inline PlDialogWindow* PlDialogOf(PlWindow w) { return w && w->toolkit ? w->toolkit->dialog : nullptr; }

// Menu side (menu.cpp), called by the backend.
void PlMenuPlaceBars(PlMenuBars* bars, int width);
bool PlMenuOpenByMnemonic(PlMenuBars* bars);  // Alt + a bar entry's letter; true when taken
void PlMenuDestroyBars(PlMenuBars* bars);

// Dialog side (dialog_fltk.cpp), called by the backend for windows that are dialogs.
void PlDialogBackendShow(PlWindow dialog, PlShow how);
void PlDialogBackendFocus(PlWindow dialog);
void PlDialogBackendDestroy(PlWindow dialog);
// Destroys every dialog whose parent or owner is the window (before the window goes).
void PlDialogDestroyChildren(PlWindow window);
