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

// The box's icon: a red disc with a white cross for errors, a yellow triangle with a black
// exclamation mark for warnings.
class PlBoxIcon : public Fl_Widget {
public:
    PlBoxIcon(int x, int y, int size, bool error) : Fl_Widget(x, y, size, size), m_error(error) {}

    void draw() override {
        const int s = w(), x0 = x(), y0 = y();
        if (m_error) {
            fl_color(fl_rgb_color(220, 0, 0));
            fl_pie(x0, y0, s, s, 0, 360);
            fl_color(FL_WHITE);
            fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(3, s / 9));
            const int a = s * 3 / 10, b = s - s * 3 / 10;
            fl_line(x0 + a, y0 + a, x0 + b, y0 + b);
            fl_line(x0 + b, y0 + a, x0 + a, y0 + b);
        } else {
            fl_color(fl_rgb_color(250, 200, 0));
            fl_polygon(x0 + s / 2, y0 + 1, x0 + s - 1, y0 + s - 2, x0 + 1, y0 + s - 2);
            fl_color(FL_BLACK);
            fl_line_style(FL_SOLID | FL_CAP_ROUND, std::max(3, s / 10));
            fl_line(x0 + s / 2, y0 + s * 3 / 10, x0 + s / 2, y0 + s * 6 / 10);
            fl_line(x0 + s / 2, y0 + s * 3 / 4, x0 + s / 2, y0 + s * 3 / 4);
        }
        fl_line_style(0);
    }

private:
    bool m_error;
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
    if (!caption) caption = "Error";  // the default caption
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
    tw = std::max(tw + 8, 200);  // a little slack: the label wraps where the measure did not
    th = std::max(th, 40);
    const int w = tw + 90, h = th + 80;

    Fl_Group::current(nullptr);
    Fl_Window dialog(w, h);
    dialog.copy_label(caption);
    const uint32_t iconType = type & 0xF0;
    PlBoxIcon icon(15, 15, 40, iconType == PL_MB_ICONERROR);
    if (iconType != PL_MB_ICONERROR && iconType != PL_MB_ICONWARNING) icon.hide();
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
