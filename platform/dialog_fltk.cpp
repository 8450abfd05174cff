// Template dialogs on the toolkit: the dialog window, its controls, the modeless and modal
// creation and the nested loop of a modal dialog.
#include "core/error_text.h"
#include "platform/dialog_template.h"
#include "platform/fltk_internal.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstring>

namespace {

constexpr int DIALOG_FONT_SIZE = 11;  // the 8-point dialog font
constexpr int MAX_IMAGE_SIDE = 16384;

// Text of the last failure. A dialog that is made successfully clears it; the item setters leave
// it alone when they succeed.
ErrorText<256> g_error;
// Called by PlDialogBox once a modal dialog is on the screen and before its loop starts, so
// messages the responder posts are handled by that loop.
PlDialogResponder g_responder = nullptr;
void* g_responderContext = nullptr;
// Each dialog from MakeDialog until PlDialogBackendDestroy takes it out; PlDialogDestroyChildren
// searches it by parent.
std::vector<PlWindow> g_dialogs;

// Focus inside a dialog belongs to the dialog as far as the window core is concerned.
void NoteFocusIn(PlWindow dialog) { PlNoteFocus(dialog, true); }
void NoteFocusOut(PlWindow dialog, Fl_Widget* widget) {
    // The toolkit moves its focus before telling the old widget; within one dialog the
    // focus stays the dialog's.
    Fl_Widget* now = Fl::focus();
    // A null focus or one outside this widget's window means the dialog has really lost it. Moving
    // from one field to the next reports nothing, so the window core sees no false loss.
    if (!now || !widget->window() || !widget->window()->contains(now)) PlNoteFocus(dialog, false);
}

class PlDialogEdit : public Fl_Input {
public:
    PlDialogEdit(PlWindow dialog, int id, bool digitsOnly, int x, int y, int w, int h)
        : Fl_Input(x, y, w, h), m_dialog(dialog), m_id(id), m_digitsOnly(digitsOnly) {}

    int handle(int event) override {
        switch (event) {
        case FL_KEYBOARD:
            if (m_digitsOnly && TypesNonDigit()) {
                // Refused, as a number field does, and the dialog is told so that it can say why.
                PlPostMessage(m_dialog, WM_COMMAND,
                              static_cast<WParam>((PL_EN_REFUSED << 16) | (static_cast<unsigned>(m_id) & 0xFFFF)), 0);
                return 1;
            }
            break;
        case FL_FOCUS: NoteFocusIn(m_dialog); break;
        case FL_UNFOCUS: NoteFocusOut(m_dialog, this); break;
        default: break;
        }
        return Fl_Input::handle(event);
    }

private:
    // Control characters such as Tab, Enter and Backspace pass, as does a key without text, so
    // editing and navigation keep working. A minus sign is refused.
    static bool TypesNonDigit() {
        const char* text = Fl::event_text();
        for (int i = 0; i < Fl::event_length(); ++i) {
            // Unsigned, so the bytes of a non-ASCII character count as 128 and above and are
            // refused; as negative values they would slip through the test against 32.
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 32 && c != 127 && (c < '0' || c > '9')) return true;
        }
        return false;
    }

    PlWindow m_dialog;
    int m_id;
    bool m_digitsOnly;
};

// A button whose click becomes a posted WM_COMMAND. The dialog's procedure therefore runs later
// from the message loop, and may destroy the dialog without deleting a widget that is still inside
// its own callback.
class PlDialogButton : public Fl_Button {
public:
    PlDialogButton(PlWindow dialog, int id, bool isDefault, bool flat, int x, int y, int w, int h)
        : Fl_Button(x, y, w, h), m_dialog(dialog), m_id(id), m_default(isDefault) {
        box(flat ? FL_BORDER_BOX : FL_UP_BOX);
        down_box(flat ? FL_BORDER_BOX : FL_DOWN_BOX);
        if (flat) selection_color(FL_DARK2);
        callback(Clicked);
    }

    int handle(int event) override {
        if (event == FL_FOCUS)
            NoteFocusIn(m_dialog);
        else if (event == FL_UNFOCUS)
            NoteFocusOut(m_dialog, this);
        return Fl_Button::handle(event);
    }

    void draw() override {
        Fl_Button::draw();
        if (m_default) {  // the default button's heavier frame
            // Inset by one pixel, so this frame lies just inside the button's own border and
            // thickens it.
            fl_color(FL_BLACK);
            fl_rect(x() + 1, y() + 1, w() - 2, h() - 2);
        }
    }

    // Also used by PlClickDlgButton, so a scripted click and a real one give the same message. The
    // high word stays 0, unlike a command from an accelerator.
    void Post() const { PlPostMessage(m_dialog, WM_COMMAND, static_cast<WParam>(m_id & 0xFFFF), 0); }

private:
    static void Clicked(Fl_Widget* widget, void*) { static_cast<PlDialogButton*>(widget)->Post(); }

    PlWindow m_dialog;
    int m_id;
    bool m_default;
};

// An image control: the image 1:1 at the top-left corner (a label's image would be inset).
class PlDialogImage : public Fl_Box {
public:
    PlDialogImage(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { box(FL_NO_BOX); }
    void draw() override {
        // Without an image nothing is painted. There is no box behind it either, so the parent has
        // to be redrawn whenever the image changes.
        if (image()) image()->draw(x(), y());
    }
};

// The procedure given to every dialog's message window; it forwards to the template's own
// procedure, and a window without one gets default handling.
LResult DialogWindowProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam) {
    PlDialogWindow* d = PlDialogOf(window);
    if (d && d->m_proc) return d->m_proc(window, message, wParam, lParam);
    return PlDefWindowProc(window, message, wParam, lParam);
}

// Whether the window still exists is checked first, so the calls built on this can be given a
// dialog that has already been destroyed and simply find nothing.
PlDialogWindow* LiveDialog(PlWindow window) { return PlIsWindow(window) ? PlDialogOf(window) : nullptr; }

// An id of -1 marks a control nobody addresses and is not found. Of several controls with one id
// the first in the template wins.
const PlDialogWindow::Item* FindItem(PlWindow dialog, int id) {
    PlDialogWindow* d = LiveDialog(dialog);
    if (!d) return nullptr;
    for (const PlDialogWindow::Item& item : d->m_items)
        if (item.id == id && id != -1) return &item;
    return nullptr;
}

Fl_Widget* MakeControl(PlWindow dialog, PlDialogWindow* d, const PlDialogControl& c, int frame) {
    const PlRect r = PlMapDialogRect(PlRect{c.x, c.y, c.w, c.h});
    const int x = frame + r.x, y = frame + r.y, w = std::max(1, r.w), h = std::max(1, r.h);
    const int fontSize = c.fontSize > 0 ? c.fontSize : DIALOG_FONT_SIZE;
    switch (c.kind) {
    case PL_CONTROL_LABEL: {
        Fl_Box* box = new Fl_Box(x, y, w, h);
        box->box(FL_NO_BOX);
        box->copy_label(c.text ? c.text : "");
        box->labelsize(fontSize);
        box->labelcolor(FL_BLACK);
        // Not clipped: a glyph a little larger than its control still shows whole.
        box->align(FL_ALIGN_INSIDE |
                   ((c.style & PL_CONTROL_CENTER) ? FL_ALIGN_CENTER : (FL_ALIGN_LEFT | FL_ALIGN_TOP)));
        return box;
    }
    case PL_CONTROL_RECT: {
        Fl_Box* box = new Fl_Box(x, y, w, h);
        box->box(FL_FLAT_BOX);
        box->color(FL_BLACK);
        return box;
    }
    case PL_CONTROL_IMAGE: return new PlDialogImage(x, y, w, h);
    case PL_CONTROL_EDIT: {
        PlDialogEdit* edit = new PlDialogEdit(dialog, c.id, (c.style & PL_CONTROL_NUMBER) != 0, x, y, w, h);
        edit->textsize(fontSize);
        edit->value(c.text ? c.text : "");
        return edit;
    }
    case PL_CONTROL_BUTTON: {
        const bool isDefault = (c.style & PL_CONTROL_DEFAULT) != 0;
        if (isDefault) d->m_defaultId = c.id;
        PlDialogButton* button =
            new PlDialogButton(dialog, c.id, isDefault, (c.style & PL_CONTROL_FLAT) != 0, x, y, w, h);
        button->copy_label(c.text ? c.text : "");
        button->labelsize(fontSize);
        return button;
    }
    }
    return nullptr;
}

// Builds the dialog window and its controls; the procedure has not run yet.
PlWindow MakeDialog(PlWindow parent, const PlDialogTemplate& t, PlDialogProc proc, bool modal) {
    // The checks down to the control kinds come before anything is created, so a refusal has
    // nothing to undo.
    if (!PlDisplayIsOpen()) {
        g_error.set("no display for the dialog");
        return nullptr;
    }
    // Being modal overrides the child style: a modal dialog is a top-level window and can do
    // without a parent.
    const bool child = !modal && (t.style & PL_DIALOG_CHILD);
    PlMainWindow* parentMain = PlIsWindow(parent) ? PlMainOf(parent) : nullptr;
    if (child && !parentMain) {
        g_error.set("a child dialog needs a toolkit parent window");
        return nullptr;
    }
    if (t.controlCount < 0 || (t.controlCount > 0 && !t.controls)) {
        g_error.set("malformed dialog template");
        return nullptr;
    }
    for (int i = 0; i < t.controlCount; ++i) {
        if (t.controls[i].kind > PL_CONTROL_BUTTON) {
            g_error.set("unknown control kind %d", static_cast<int>(t.controls[i].kind));
            return nullptr;
        }
    }
    const PlRect r = PlMapDialogRect(PlRect{t.x, t.y, t.w, t.h});
    const int frame = (t.style & PL_DIALOG_BORDER) ? 1 : 0;
    // The frame is added around the client area: with a border, a client width of 200 gives a
    // window 202 wide, while clientWidth below stays 200.
    const int w = std::max(1, r.w) + 2 * frame, h = std::max(1, r.h) + 2 * frame;

    PlWindow dialog = PlCreateMessageWindow(DialogWindowProc);
    // A new toolkit window joins whatever group is current, so that is cleared first. The dialog's
    // constructor then makes itself current and collects the controls until end().
    Fl_Group::current(nullptr);
    // A child sits in the parent's client area, below its menu band; other dialogs are placed
    // on the screen (a modal one is centred later).
    PlDialogWindow* d = new PlDialogWindow(dialog, r.x, child ? parentMain->TopBand() + r.y : r.y, w, h);
    d->m_parent = PlIsWindow(parent) ? parent : nullptr;
    d->m_proc = proc;
    d->m_child = child;
    d->m_modal = modal;
    d->m_clientX = r.x;
    d->m_clientY = r.y;
    d->m_width = w;
    d->m_height = h;
    d->box(frame ? FL_BORDER_BOX : FL_FLAT_BOX);
    d->copy_label(t.caption ? t.caption : "");
    for (int i = 0; i < t.controlCount; ++i) {
        const PlDialogControl& c = t.controls[i];
        // Items keep the template's order, which is also the order in which the focus wraps and
        // the first control is chosen.
        if (Fl_Widget* widget = MakeControl(dialog, d, c, frame)) d->m_items.push_back({c.id, c.kind, widget});
    }
    d->end();
    d->resizable(nullptr);  // the controls keep their places whatever happens to the window
    if (child)
        parentMain->add(d);
    else
        d->position(r.x, r.y);  // placed where asked, not where the toolkit would choose
    // Ties the toolkit window to the message window. This has to come before WM_INITDIALOG, whose
    // handler already looks up controls by id.
    dialog->toolkit = new PlToolkitWindow{nullptr, d};
    dialog->clientWidth = std::max(1, r.w);
    dialog->clientHeight = std::max(1, r.h);
    dialog->title = t.caption ? t.caption : "";
    g_dialogs.push_back(dialog);
    return dialog;
}

// WM_INITDIALOG, then the background; returns what the initialisation returned.
LResult InitDialog(PlWindow dialog, LParam param) {
    const LResult init = PlSendMessage(dialog, WM_INITDIALOG, 0, param);
    uint8_t r = 0, g = 0, b = 0;
    // Looked up again because the procedure may have destroyed the dialog during WM_INITDIALOG.
    // Without a usable brush the toolkit's colour stays.
    PlDialogWindow* d = LiveDialog(dialog);
    if (d && PlDialogBrushColor(PlSendMessage(dialog, WM_CTLCOLORDLG, 0, 0), &r, &g, &b))
        d->color(fl_rgb_color(r, g, b));
    return init;
}

}  // namespace

PlDialogWindow::PlDialogWindow(PlWindow dialog, int x, int y, int w, int h) : Fl_Window(x, y, w, h), m_dialog(dialog) {
    // The close box is Cancel; a child has none.
    callback([](Fl_Widget* widget, void*) {
        // This replaces the toolkit's default of hiding the window: closing just posts the
        // command, and the procedure decides what happens.
        PlPostMessage(static_cast<PlDialogWindow*>(widget)->m_dialog, WM_COMMAND, PL_IDCANCEL, 0);
    });
}

// Returning 1 stops a key here and 0 offers it to the rest of the program. Enter and Escape become
// commands; other keys go to the toolkit's own handling first.
int PlDialogWindow::handle(int event) {
    if (event != FL_KEYBOARD) return Fl_Window::handle(event);
    // Keys typed in the dialog stay in the dialog (Alt combinations go on to the menus).
    const int key = Fl::event_key();
    if (key == FL_Enter || key == FL_KP_Enter) {
        PlPostMessage(m_dialog, WM_COMMAND, static_cast<WParam>(m_defaultId & 0xFFFF), 0);
        return 1;
    }
    if (key == FL_Escape) {
        PlPostMessage(m_dialog, WM_COMMAND, PL_IDCANCEL, 0);
        return 1;
    }
    // This covers ordinary movement between controls, so the Tab code below is reached when the
    // toolkit found no next control.
    if (Fl_Window::handle(event)) return 1;
    if (key == FL_Tab) {
        // Past the last control (or before the first) the focus wraps around.
        const bool back = (Fl::event_state() & FL_SHIFT) != 0;
        const int n = static_cast<int>(m_items.size());
        for (int k = 0; k < n; ++k) {
            // With three items, Tab tries 0, 1, 2 and Shift+Tab tries 2, 1, 0. Labels and bars
            // refuse the focus and are passed over.
            Fl_Widget* w = m_items[back ? n - 1 - k : k].widget;
            if (w->visible() && w->active() && w->take_focus()) break;
        }
        return 1;
    }
    return (Fl::event_state() & FL_ALT) ? 0 : 1;
}

void PlDialogBackendShow(PlWindow dialog, PlShow how) {
    PlDialogWindow* d = PlDialogOf(dialog);
    if (how == PL_HIDE) {
        // Done before hiding, while the focused control can still be recognised as part of this
        // dialog; otherwise keys would have no sensible receiver afterwards.
        if (Fl::focus() && d->contains(Fl::focus())) {
            // The focus goes back to the render area of the parent, if there is one.
            PlMainWindow* m = PlMainOf(d->m_parent);
            Fl::focus(m && m->m_area ? static_cast<Fl_Widget*>(m->m_area) : nullptr);
            if (m && m->m_area) PlNoteFocus(d->m_parent, true);
        }
        d->hide();
    } else {
        d->show();
        // A child shares its parent with the render area and could end up beneath it. The raise
        // needs a real server window, hence the shown() test.
        if (d->m_child && d->shown()) XRaiseWindow(fl_display, fl_xid(d));
    }
    Fl::flush();
}

// Gives the focus to the first field or button that accepts it; a dialog with neither is left as
// it is.
void PlDialogBackendFocus(PlWindow dialog) {
    PlDialogWindow* d = PlDialogOf(dialog);
    for (const PlDialogWindow::Item& item : d->m_items) {
        if (item.kind != PL_CONTROL_EDIT && item.kind != PL_CONTROL_BUTTON) continue;
        if (!item.widget->take_focus()) continue;
        // An edit that gets the focus this way has its text selected: typing replaces it.
        if (item.kind == PL_CONTROL_EDIT) {
            // The cursor goes to the end and the selection mark to 0, which selects the whole
            // text.
            Fl_Input* edit = static_cast<Fl_Input*>(item.widget);
            edit->position(edit->size(), 0);
        }
        return;
    }
}

// Takes a dialog apart in a fixed order: the procedure hears of it while its controls and user
// data still exist, then the references to the window go, then the images, then the window with
// its controls.
void PlDialogBackendDestroy(PlWindow dialog) {
    PlDialogWindow* d = PlDialogOf(dialog);
    PlSendMessage(dialog, WM_DESTROY, 0, 0);
    g_dialogs.erase(std::remove(g_dialogs.begin(), g_dialogs.end(), dialog), g_dialogs.end());
    // The toolkit would otherwise keep pointing at a control that is about to be deleted.
    if (Fl::focus() && d->contains(Fl::focus())) Fl::focus(nullptr);
    if (d->parent()) d->parent()->remove(d);
    for (const PlDialogWindow::Item& item : d->m_items) {
        if (item.kind != PL_CONTROL_IMAGE) continue;
        // A widget does not own its image, so deleting the window would leak it. It is detached
        // first so that the control does not refer to freed memory.
        Fl_Image* image = item.widget->image();
        item.widget->image(nullptr);
        delete image;
    }
    delete d;
    // Waits until the server has carried out the removal.
    XSync(fl_display, False);
}

void PlDialogDestroyChildren(PlWindow window) {
    // Collected first, because destroying a dialog erases it from g_dialogs and would upset a loop
    // running over that list.
    std::vector<PlWindow> doomed;
    for (PlWindow dialog : g_dialogs)
        if (PlDialogOf(dialog)->m_parent == window) doomed.push_back(dialog);
    for (PlWindow dialog : doomed) PlDestroyWindow(dialog);
}

PlWindow PlCreateDialog(PlWindow parent, const PlDialogTemplate& dialogTemplate, PlDialogProc proc, LParam param) {
    PlWindow dialog = MakeDialog(parent, dialogTemplate, proc, false);
    if (!dialog) return nullptr;
    const LResult init = InitDialog(dialog, param);
    // The procedure may already have destroyed the dialog while initialising, so it is checked
    // before being shown.
    if (PlIsWindow(dialog) && (dialogTemplate.style & PL_DIALOG_VISIBLE)) {
        PlShowWindow(dialog, PL_SHOW_NORMAL);
        if (init) PlSetFocus(dialog);
    }
    g_error.clear();
    return dialog;
}

// Runs its own message loop until the procedure calls PlEndDialog or the dialog is destroyed. It
// gives the recorded result, or -1 when there is none.
intptr_t PlDialogBox(PlWindow owner, const PlDialogTemplate& dialogTemplate, PlDialogProc proc, LParam param) {
    PlWindow dialog = MakeDialog(owner, dialogTemplate, proc, true);
    if (!dialog) return -1;
    g_error.clear();
    // Taken before the dialog is shown, since showing it moves the focus; it is given back at the
    // end if that window still exists.
    const PlWindow previousFocus = PlGetFocus();
    PlDialogWindow* d = PlDialogOf(dialog);
    // Has to be set before the window is shown for the toolkit to treat it as modal.
    d->set_modal();
    // Centred over the owner (or the screen).
    Fl_Window* ownerWindow = PlMainOf(d->m_parent);
    // The owner may itself be a dialog rather than a main window.
    if (!ownerWindow) ownerWindow = PlDialogOf(d->m_parent);
    if (ownerWindow && ownerWindow->shown()) {
        // Where the server has the owner: the toolkit's own idea of a top-level window's
        // position can lag behind (there may be no window manager to report it).
        int ox = 0, oy = 0;
        ::Window child = 0;
        XTranslateCoordinates(fl_display, fl_xid(ownerWindow), RootWindow(fl_display, fl_screen), 0, 0, &ox, &oy,
                              &child);
        // An owner at x 100 and 800 wide puts a dialog 200 wide at 100 + 300 = 400.
        d->position(ox + (ownerWindow->w() - d->w()) / 2, oy + (ownerWindow->h() - d->h()) / 2);
    } else
        d->position((Fl::w() - d->w()) / 2, (Fl::h() - d->h()) / 2);

    // Runs before the dialog is shown, so its fields are already filled when it first appears.
    const LResult init = InitDialog(dialog, param);
    if (PlIsWindow(dialog)) {
        PlShowWindow(dialog, PL_SHOW_NORMAL);
        if (init) PlSetFocus(dialog);
        if (g_responder) g_responder(dialog, g_responderContext);
    }

    bool quit = false;
    PlMessage quitMessage{};
    // Both conditions are tested on each pass because any dispatched message may end or destroy
    // the dialog. PlEndDialog during initialisation also works: the loop is then not entered.
    while (PlIsWindow(dialog) && !PlDialogOf(dialog)->m_ended) {
        PlMessage m;
        if (!PlPeekMessage(&m)) {
            // Lets the toolkit handle input and redraws for up to 50 ms; clicks and keys post the
            // messages the next pass picks up.
            Fl::wait(0.05);
            continue;
        }
        if (m.message == WM_APP_QUIT) {
            // The main loop's: kept for it.
            if (!quit) quitMessage = m;
            quit = true;
            continue;
        }
        if (PlIsDialogMessage(dialog, m)) continue;
        PlTranslateMessage(m);
        PlDispatchMessage(m);
    }
    intptr_t result = -1;
    if (PlIsWindow(dialog)) {
        // Read before the destruction, which deletes the object holding it. A dialog destroyed by
        // other means leaves -1.
        result = PlDialogOf(dialog)->m_result;
        PlDestroyWindow(dialog);
    }
    if (quit) PlPostMessage(quitMessage.window, WM_APP_QUIT, quitMessage.wParam, quitMessage.lParam);
    if (PlIsWindow(previousFocus)) PlSetFocus(previousFocus);
    Fl::flush();
    return result;
}

// For a modal dialog this sets a flag, and PlDialogBox does the destroying, so the procedure can
// still use the dialog until it returns. A modeless one is hidden and goes on existing.
bool PlEndDialog(PlWindow dialog, intptr_t result) {
    PlDialogWindow* d = LiveDialog(dialog);
    if (!d) return false;
    if (d->m_modal) {
        d->m_result = result;
        d->m_ended = true;
    } else {
        PlShowWindow(dialog, PL_HIDE);
    }
    return true;
}

bool PlIsDialog(PlWindow window) { return LiveDialog(window) != nullptr; }

// Takes just messages addressed to the dialog's own window; true means the message has been
// dispatched and the caller must not do it again.
bool PlIsDialogMessage(PlWindow dialog, const PlMessage& message) {
    if (!dialog || message.window != dialog || !LiveDialog(dialog)) return false;
    PlDispatchMessage(message);
    return true;
}

// The buffer ends up zero-terminated whenever it has room for a character, even when the control
// is missing. The return value leaves the zero out.
int PlGetDlgItemText(PlWindow dialog, int id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const PlDialogWindow::Item* item = FindItem(dialog, id);
    if (!item) return 0;
    const char* text =
        item->kind == PL_CONTROL_EDIT ? static_cast<Fl_Input*>(item->widget)->value() : item->widget->label();
    if (!text) return 0;
    // Cut to fit: "hello" with a size of 4 becomes "hel" and returns 3.
    const int n = static_cast<int>(std::min(std::strlen(text), static_cast<size_t>(size - 1)));
    std::memcpy(buffer, text, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

// Returns 0 on success and 1 when there is no such control. Null text empties the control, and the
// text is copied, so the caller may free it.
int PlSetDlgItemText(PlWindow dialog, int id, const char* text) {
    const PlDialogWindow::Item* item = FindItem(dialog, id);
    if (!item) {
        g_error.set("no control %d", id);
        return 1;
    }
    if (!text) text = "";
    if (item->kind == PL_CONTROL_EDIT)
        static_cast<Fl_Input*>(item->widget)->value(text);
    else
        item->widget->copy_label(text);
    item->widget->redraw();
    if (item->widget->parent()) item->widget->parent()->redraw();  // a label has no box of its own
    return 0;
}

// Copies and converts the caller's pixels into a new image that replaces the previous one. When it
// returns 1 the old image is still in place.
int PlSetDlgItemImage(PlWindow dialog, int id, const uint8_t* bgrBottomUp, int w, int h) {
    const PlDialogWindow::Item* item = FindItem(dialog, id);
    if (!item || item->kind != PL_CONTROL_IMAGE) {
        g_error.set("no image control %d", id);
        return 1;
    }
    // The side limit also bounds the allocation: 16384 x 16384 x 3 is 805306368 bytes, still
    // within a 32-bit size.
    if (!bgrBottomUp || w <= 0 || h <= 0 || w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE) {
        g_error.set("bad image of %d x %d pixels", w, h);
        return 1;
    }
    // The toolkit's images are red-green-blue, top row first.
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    uchar* rgb = new uchar[rowBytes * static_cast<size_t>(h)];
    for (int row = 0; row < h; ++row) {
        // Turns the rows over: with h = 104, output row 0 is read from source row 103.
        const uint8_t* src = bgrBottomUp + static_cast<size_t>(h - 1 - row) * rowBytes;
        uchar* dst = rgb + static_cast<size_t>(row) * rowBytes;
        for (int x = 0; x < w; ++x) {
            dst[3 * x + 0] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x + 0];
        }
    }
    Fl_RGB_Image* image = new Fl_RGB_Image(rgb, w, h, 3);
    // Hands the pixel array to the image, which frees it with delete[]; that is why it comes from
    // new[].
    image->alloc_array = 1;
    Fl_Widget* box = item->widget;
    Fl_Image* previous = box->image();
    // The new image is set before the old one is deleted, so the control does not hold a freed
    // pointer.
    box->image(image);
    delete previous;
    // Like a bitmap control, the control takes the image's size.
    box->size(w, h);
    if (box->parent()) box->parent()->redraw();
    return 0;
}

// Posts the command and returns at once: true means the button exists, not that the command has
// been handled.
bool PlClickDlgButton(PlWindow dialog, int id) {
    const PlDialogWindow::Item* item = FindItem(dialog, id);
    if (!item || item->kind != PL_CONTROL_BUTTON) return false;
    static_cast<PlDialogButton*>(item->widget)->Post();
    return true;
}

// There is one responder for all modal dialogs; a new call replaces it and null turns it off.
// `context` is not owned and must last as long as the responder is set.
void PlSetDialogResponder(PlDialogResponder responder, void* context) {
    g_responder = responder;
    g_responderContext = context;
}

const char* PlDialogGetError() { return g_error.get(); }
