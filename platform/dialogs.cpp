// Modal message boxes drawn with the toolkit: an icon, the text and one or two buttons,
// run in a nested event loop until a button (or the close box) answers.
#include "platform/dialogs.h"
#include "platform/fltk_internal.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace {

PlMessageBoxResponder g_responder = nullptr;
void* g_responderContext = nullptr;

struct BoxState {
    int answer = 0;
    bool done = false;
};

struct ButtonData {
    BoxState* state;
    int answer;
};

void ButtonPressed(Fl_Widget*, void* data) {
    ButtonData* b = static_cast<ButtonData*>(data);
    b->state->answer = b->answer;
    b->state->done = true;
}

}  // namespace

void PlSetMessageBoxResponder(PlMessageBoxResponder responder, void* context) {
    g_responder = responder;
    g_responderContext = context;
}

int PlMessageBox(PlWindow owner, const char* text, const char* caption, uint32_t type) {
    const bool yesNo = (type & 0xF) == PL_MB_YESNO;
    const int negative = yesNo ? PL_IDNO : PL_IDOK;
    if (!text) text = "";
    if (!caption) caption = "";
    if (g_responder) return g_responder(text, caption, type, g_responderContext);
    if (!PlDisplayIsOpen()) return negative;

    BoxState state;
    state.answer = negative;
    ButtonData first{&state, yesNo ? PL_IDYES : PL_IDOK};
    ButtonData second{&state, PL_IDNO};

    // Lay the text out in a 360-pixel column, wrapped.
    fl_font(FL_HELVETICA, 14);
    int tw = 360, th = 0;
    fl_measure(text, tw, th);
    tw = std::max(tw, 200);
    th = std::max(th, 40);
    const int w = tw + 90, h = th + 80;

    Fl_Group::current(nullptr);
    Fl_Window dialog(w, h);
    dialog.copy_label(caption);
    Fl_Box icon(15, 15, 45, 45);
    icon.box(FL_THIN_UP_BOX);
    icon.labelfont(FL_TIMES_BOLD);
    icon.labelsize(34);
    const bool error = (type & 0xF0) == PL_MB_ICONERROR;
    icon.label(error ? "X" : "!");
    icon.labelcolor(error ? FL_RED : FL_DARK_YELLOW);
    Fl_Box message(70, 15, tw, th, text);
    message.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_TOP);
    message.labelsize(14);
    Fl_Return_Button ok(w - (yesNo ? 190 : 100), h - 45, 85, 28, yesNo ? "&Yes" : "OK");
    ok.callback(ButtonPressed, &first);
    Fl_Button no(w - 100, h - 45, 85, 28, "&No");
    no.callback(ButtonPressed, &second);
    if (!yesNo) no.hide();
    dialog.end();
    dialog.set_modal();
    dialog.callback([](Fl_Widget*, void* data) { static_cast<BoxState*>(data)->done = true; }, &state);
    if (PlMainWindow* m = PlMainOf(owner)) {
        if (m->shown()) dialog.position(m->x() + (m->w() - w) / 2, m->y() + (m->h() - h) / 2);
    }
    dialog.show();
    while (!state.done && dialog.shown()) Fl::wait();
    dialog.hide();
    Fl::flush();
    return state.answer;
}
