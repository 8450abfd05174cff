// The toolkit side of a platform window, shared by the platform's FLTK sources (the
// backend now; menus, accelerators and panels later). Not for other modules.
#pragma once

#include "platform/internal.h"

#define FL_INTERNALS 1
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <bitset>

class PlRenderArea;

// The top-level window: a band at the top (for a menu bar) and the render area below it,
// which is the window's client area as the rest of the system sees it.
class PlMainWindow : public Fl_Window {
public:
    PlMainWindow(PlWindow owner, int x, int y, int w, int h);
    void resize(int x, int y, int w, int h) override;
    // Reserves `height` pixels at the top; the render area shrinks by as much.
    void SetTopBand(int height);
    int TopBand() const { return m_band; }
    void Layout();

    PlWindow m_owner;
    PlRenderArea* m_area = nullptr;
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

private:
    void PostMouse(uint32_t message, uint32_t buttons);

    PlWindow m_owner;
    XVisualInfo m_visual;
    Colormap m_colormap;
    std::bitset<256> m_down;      // keys pressed while the area had the focus
    std::bitset<256> m_extended;  // ... and whether each came from the extended block
};

struct PlToolkitWindow {
    PlMainWindow* main = nullptr;
};

inline PlMainWindow* PlMainOf(PlWindow w) { return w && w->toolkit ? w->toolkit->main : nullptr; }
