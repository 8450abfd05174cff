// FLTK/X11 backend: the top-level window, the render area and the translation of toolkit
// events into window messages (keys, mouse, size, close, activation). Menus and template
// dialogs have their own sources; the window operations here hand dialogs over to them.
#include "platform/fltk_internal.h"
#include "platform/keymap.h"
#include "platform/native_x11.h"
#include "platform/time.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

Display* g_display = nullptr;
std::vector<PlMainWindow*> g_mains;

// The toolkit reports X errors and warnings through these; the program reports its own
// failures, so they stay quiet.
void QuietMessage(const char*, ...) {}

int g_xErrors = 0;
int CountXError(Display*, XErrorEvent*) {
    ++g_xErrors;
    return 0;
}

// Activation follows the X input focus of the top-level window.
int SystemHandler(void* event, void*) {
    const XEvent* xe = static_cast<const XEvent*>(event);
    if (xe->type != FocusIn && xe->type != FocusOut) return 0;
    if (xe->xfocus.detail == NotifyInferior || xe->xfocus.detail == NotifyPointer) return 0;
    for (PlMainWindow* m : g_mains) {
        if (m->shown() && fl_xid(m) == xe->xfocus.window) {
            const bool active = xe->type == FocusIn;
            if (active != m->m_active) {
                m->m_active = active;
                PlSendMessage(m->m_owner, WM_ACTIVATE, active ? 1 : 0, 0);
            }
        }
    }
    return 0;
}

void CloseCallback(Fl_Widget* widget, void*) {
    // Escape must not close the window; only the close button (or a close request) does.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    PlMainWindow* m = static_cast<PlMainWindow*>(widget);
    PlSendMessage(m->m_owner, WM_CLOSE, 0, 0);
}

uint32_t ButtonFlags() {
    const int state = Fl::event_state();
    uint32_t flags = 0;
    if (state & FL_BUTTON1) flags |= MK_LBUTTON;
    if (state & FL_BUTTON3) flags |= MK_RBUTTON;
    if (state & FL_SHIFT) flags |= MK_SHIFT;
    if (state & FL_CTRL) flags |= MK_CONTROL;
    return flags;
}

}  // namespace

// ---- window classes -----------------------------------------------------------------

PlMainWindow::PlMainWindow(PlWindow owner, int x, int y, int w, int h) : Fl_Window(x, y, w, h), m_owner(owner) {
    end();
    callback(CloseCallback);
    g_mains.push_back(this);
}

void PlMainWindow::show() {
    const bool created = !shown();
    Fl_Window::show();
    if (!created || !shown()) return;
    // The server may place a window that asked for no position elsewhere than the toolkit
    // believes, and without a window manager nothing reports it; the toolkit maps mouse
    // positions and places menus by its belief, so it learns the real place here.
    XSync(g_display, False);
    int rx = 0, ry = 0;
    ::Window child = 0;
    XTranslateCoordinates(g_display, fl_xid(this), RootWindow(g_display, fl_screen), 0, 0, &rx, &ry, &child);
    x(rx);
    y(ry);
}

void PlMainWindow::resize(int x, int y, int w, int h) {
    Fl_Window::resize(x, y, w, h);
    Layout();
}

void PlMainWindow::SetTopBand(int height) {
    m_band = std::max(0, height);
    Layout();
}

void PlMainWindow::Layout() {
    const int cw = w();
    const int ch = std::max(0, h() - m_band);
    if (m_area && (m_area->x() != 0 || m_area->y() != m_band || m_area->w() != cw || m_area->h() != ch))
        m_area->resize(0, m_band, cw, ch);
    // The toolkit scales the other children with the window; menu bars and child dialogs
    // keep their own places instead.
    if (m_menus) PlMenuPlaceBars(m_menus, cw);
    for (int i = 0; i < children(); ++i) {
        if (PlDialogWindow* d = dynamic_cast<PlDialogWindow*>(child(i)))
            d->resize(d->m_clientX, m_band + d->m_clientY, d->m_width, d->m_height);
    }
    PlNoteClientSize(m_owner, cw, ch);
}

PlRenderArea::PlRenderArea(PlWindow owner, const XVisualInfo& visual, Colormap colormap, int x, int y, int w, int h)
    : Fl_Window(x, y, w, h), m_owner(owner), m_visual(visual), m_colormap(colormap) {
    end();
    box(FL_NO_BOX);
}

void PlRenderArea::show() {
    if (!shown())
        Fl_X::make_xid(this, &m_visual, m_colormap);
    else
        Fl_Window::show();
}

void PlRenderArea::ReleaseHeldKeys() {
    // Keys released while another window has the focus never reach this area, so the ones
    // still held are released now, through the queue like real releases: the key state must
    // not keep a movement key down (and a recording gets its key-up).
    for (uint32_t vk = 0; vk < m_down.size(); ++vk) {
        if (!m_down[vk]) continue;
        uint32_t lp = 1 | KEY_LPARAM_WAS_DOWN | KEY_LPARAM_RELEASE;
        if (m_extended[vk]) lp |= KEY_LPARAM_EXTENDED;
        PlPostInput(PlMessage{m_owner, WM_KEYUP, vk, static_cast<LParam>(lp), PlTickMs(), 0});
    }
    m_down.reset();
}

void PlRenderArea::PostMouse(uint32_t message, uint32_t buttons) {
    PlPostInput(PlMessage{m_owner, message, buttons, MakeLParam(Fl::event_x(), Fl::event_y()), PlTickMs(), 0});
}

int PlRenderArea::handle(int event) {
    switch (event) {
    case FL_FOCUS: PlNoteFocus(m_owner, true); return 1;
    case FL_UNFOCUS:
        ReleaseHeldKeys();
        PlNoteFocus(m_owner, false);
        return 1;
    case FL_KEYDOWN: {
        // Alt and a menu title's letter open that menu, as the menu bar would.
        if (Fl::event_state() & FL_ALT) {
            PlMainWindow* main = PlMainOf(m_owner);
            if (main && main->m_menus && PlMenuOpenByMnemonic(main->m_menus)) return 1;
        }
        bool extended = false;
        const uint32_t vk = PlVirtualKeyFromKeysym(Fl::event_key(), Fl::event_original_key(), &extended);
        if (vk == 0) return 1;
        uint32_t lp = 1;
        if (extended) lp |= KEY_LPARAM_EXTENDED;
        if (m_down[vk]) lp |= KEY_LPARAM_WAS_DOWN;  // auto-repeat
        m_down[vk] = true;
        m_extended[vk] = extended;
        uint32_t ch = 0;
        const char* text = Fl::event_text();
        if (Fl::event_length() == 1 && static_cast<unsigned char>(text[0]) < 128)
            ch = static_cast<unsigned char>(text[0]);
        PlPostInput(PlMessage{m_owner, WM_KEYDOWN, vk, static_cast<LParam>(lp), PlTickMs(), ch});
        return 1;
    }
    case FL_KEYUP: {
        // Key-ups are always taken (the toolkit re-sends refused ones); one without its
        // key-down (pressed elsewhere) is dropped.
        bool extended = false;
        const uint32_t vk = PlVirtualKeyFromKeysym(Fl::event_key(), Fl::event_original_key(), &extended);
        if (vk == 0 || !m_down[vk]) return 1;
        m_down[vk] = false;
        uint32_t lp = 1 | KEY_LPARAM_WAS_DOWN | KEY_LPARAM_RELEASE;
        if (extended) lp |= KEY_LPARAM_EXTENDED;
        PlPostInput(PlMessage{m_owner, WM_KEYUP, vk, static_cast<LParam>(lp), PlTickMs(), 0});
        return 1;
    }
    case FL_PUSH: {
        // A click takes the focus back from any other widget (a panel field, for one).
        Fl::focus(this);
        PlNoteFocus(m_owner, true);
        const int button = Fl::event_button();
        if (button == FL_LEFT_MOUSE) {
            const bool dbl = (m_owner->style & PL_STYLE_DBLCLKS) && Fl::event_clicks() > 0;
            PostMouse(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, ButtonFlags() | MK_LBUTTON);
        } else if (button == FL_RIGHT_MOUSE) {
            PostMouse(WM_RBUTTONDOWN, ButtonFlags() | MK_RBUTTON);
        }
        return 1;
    }
    case FL_RELEASE: {
        const int button = Fl::event_button();
        if (button == FL_LEFT_MOUSE)
            PostMouse(WM_LBUTTONUP, ButtonFlags() & ~MK_LBUTTON);
        else if (button == FL_RIGHT_MOUSE)
            PostMouse(WM_RBUTTONUP, ButtonFlags() & ~MK_RBUTTON);
        return 1;
    }
    case FL_MOVE:
    case FL_DRAG: PostMouse(WM_MOUSEMOVE, ButtonFlags()); return 1;
    case FL_ENTER:
    case FL_LEAVE: return 1;  // taking FL_ENTER makes the toolkit deliver FL_MOVE here
    default: return Fl_Window::handle(event);
    }
}

// ---- display ------------------------------------------------------------------------

bool PlOpenDisplay() {
    if (g_display) return true;
    // Opened here, not by the toolkit, which would print a message and end the process.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Fl::warning = QuietMessage;
    Fl::error = QuietMessage;
    fl_open_display(d);
    Fl::add_system_handler(SystemHandler, nullptr);
    g_display = d;
    return true;
}

bool PlDisplayIsOpen() { return g_display != nullptr; }

Display* PlX11Display() { return g_display; }

int PlX11Screen() { return g_display ? DefaultScreen(g_display) : 0; }

// ---- backend operations -------------------------------------------------------------

bool PlBackendCreate(PlWindow window, const PlWindowDesc& desc) {
    Fl_Group::current(nullptr);
    const int w = std::max(1, desc.clientWidth);
    const int h = std::max(1, desc.clientHeight);
    PlMainWindow* m;
    if (desc.x == PL_DEFAULT_POS || desc.y == PL_DEFAULT_POS)
        m = new PlMainWindow(window, 0, 0, w, h);
    else
        m = new PlMainWindow(window, desc.x, desc.y, w, h);
    if (desc.x == PL_DEFAULT_POS || desc.y == PL_DEFAULT_POS) m->free_position();
    if (desc.style & PL_STYLE_POPUP) m->border(0);
    m->copy_label(desc.title ? desc.title : "");
    m->size_range(1, 1);
    window->toolkit = new PlToolkitWindow{m};
    m->Layout();  // the first WM_SIZE
    return true;
}

void PlBackendDestroy(PlWindow window) {
    if (PlDialogOf(window)) {
        PlDialogBackendDestroy(window);
        delete window->toolkit;
        window->toolkit = nullptr;
        return;
    }
    PlDialogDestroyChildren(window);
    PlMainWindow* m = PlMainOf(window);
    if (m) {
        PlMenuDestroyBars(m->m_menus);
        m->m_menus = nullptr;
        g_mains.erase(std::remove(g_mains.begin(), g_mains.end(), m), g_mains.end());
        const Colormap cmap = m->m_colormap;
        if (Fl::focus() && m->contains(Fl::focus())) Fl::focus(nullptr);
        delete m;
        if (cmap) XFreeColormap(g_display, cmap);
        XSync(g_display, False);
    }
    delete window->toolkit;
    window->toolkit = nullptr;
}

void PlBackendSetTitle(PlWindow window, const char* title) {
    if (PlMainWindow* m = PlMainOf(window)) m->copy_label(title);
    if (PlDialogWindow* d = PlDialogOf(window)) d->copy_label(title);
}

void PlBackendShow(PlWindow window, PlShow how) {
    if (PlDialogOf(window)) {
        PlDialogBackendShow(window, how);
        return;
    }
    PlMainWindow* m = PlMainOf(window);
    if (!m) return;
    switch (how) {
    case PL_HIDE:
        // Unmapped rather than hidden: the toolkit's hide would destroy the X windows,
        // and with them the drawable of the GL context.
        if (m->shown()) XUnmapWindow(g_display, fl_xid(m));
        break;
    case PL_SHOW_NORMAL:
    case PL_SHOW_MAXIMIZED:
        if (m->shown())
            XMapRaised(g_display, fl_xid(m));
        else
            m->show();
        if (how == PL_SHOW_MAXIMIZED && (window->style & PL_STYLE_TOPMOST)) m->fullscreen();
        break;
    case PL_SHOW_MINIMIZED_NOACTIVATE: m->iconize(); break;
    }
    Fl::flush();
}

void PlBackendForeground(PlWindow window) {
    if (PlDialogOf(window)) {
        PlDialogBackendShow(window, PL_SHOW_NORMAL);
        PlDialogBackendFocus(window);
        return;
    }
    PlMainWindow* m = PlMainOf(window);
    if (!m) return;
    if (!m->shown()) m->show();
    XRaiseWindow(g_display, fl_xid(m));
    if (m->m_area) Fl::focus(m->m_area);
    Fl::flush();
}

void PlBackendFocus(PlWindow window) {
    if (!g_display) return;
    if (PlDialogOf(window)) {
        PlDialogBackendFocus(window);
        return;
    }
    PlMainWindow* m = PlMainOf(window);
    if (m && m->m_area)
        Fl::focus(m->m_area);
    else if (!window)
        Fl::focus(nullptr);
}

void PlBackendPump() { Fl::check(); }

// ---- X11 access for the window module ----------------------------------------------

bool PlX11SetRenderVisual(PlWindow window, const XVisualInfo& visual) {
    PlMainWindow* m = PlMainOf(window);
    if (!m || m->m_area || !g_display) return false;
    // A window that is not to be shown yet still needs its X windows for the drawable;
    // it is created iconic.
    if (!m->shown()) m->iconize();
    XSync(g_display, False);
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(CountXError);
    g_xErrors = 0;
    const Colormap cmap = XCreateColormap(g_display, RootWindow(g_display, visual.screen), visual.visual, AllocNone);
    Fl_Group::current(nullptr);
    const int cw = m->w();
    const int ch = std::max(1, m->h() - m->TopBand());
    PlRenderArea* area = new PlRenderArea(window, visual, cmap, 0, m->TopBand(), cw, ch);
    m->add(area);
    m->resizable(area);
    area->show();
    XSync(g_display, False);
    XSetErrorHandler(previous);
    if (g_xErrors != 0 || !fl_xid(area)) {
        m->remove(area);
        m->resizable(nullptr);
        delete area;
        XFreeColormap(g_display, cmap);
        XSync(g_display, False);
        return false;
    }
    // The render area is the lowest of the window's X children: child dialogs stay above it.
    XLowerWindow(g_display, fl_xid(area));
    m->m_area = area;
    m->m_colormap = cmap;
    Fl::focus(area);
    PlNoteFocus(window, true);
    return true;
}

::Window PlX11RenderDrawable(PlWindow window) {
    PlMainWindow* m = PlMainOf(window);
    return m && m->m_area ? fl_xid(m->m_area) : 0;
}

::Window PlX11WindowOf(PlWindow window) {
    Fl_Window* w = PlMainOf(window);
    if (!w) w = PlDialogOf(window);
    return w && w->shown() ? fl_xid(w) : 0;
}
