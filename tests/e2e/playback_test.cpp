// A demo played in swpm_demo on the test's X server, started the way a user does (the P
// key): an intro picture fills the window the right way up, a missing one gives the red
// notice, and a demo that closes the program ends it with status 0, its report and one
// results line a second; and a flight recorded and played back in dlod_demo. These tests
// read the screen, so they run alone.
#include <gtest/gtest.h>

#include "image/tga_image.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/screen_capture.h"

#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace e2e;

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A key press and release delivered to the program's top-level window.
void PressKey(Display* dpy, Window top, KeySym sym) {
    XEvent e{};
    e.xkey.display = dpy;
    e.xkey.window = top;
    e.xkey.root = DefaultRootWindow(dpy);
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(dpy, sym);
    e.xkey.type = KeyPress;
    XSendEvent(dpy, top, True, KeyPressMask, &e);
    e.xkey.type = KeyRelease;
    XSendEvent(dpy, top, True, KeyReleaseMask, &e);
    XFlush(dpy);
}

// Polls the render area until `done` holds for a screenshot; returns the last one.
template <class Pred>
bool GrabUntil(Display* dpy, Window area, int timeoutMs, Image* shot, Pred done) {
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (Grab(dpy, area, shot) && done(*shot)) return true;
        usleep(100000);
    }
    return false;
}

// The program in its scratch folder with `demo` as demo.txt, its window shown, and P given.
// The folder, which keeps the demo and what the program wrote, goes with the test.
struct Played {
    Child child;
    Display* dpy = nullptr;
    Window top = 0, area = 0;
    std::string dir;
    ~Played() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

bool StartAndPlay(const std::string& demo, Played* p, const std::vector<uint8_t>* picture = nullptr) {
    p->dpy = OpenTestDisplay();
    if (!p->dpy) return false;
    p->child = Start(SWPM_DEMO_PATH, nullptr, "t72_");
    if (p->child.pid <= 0) return false;
    p->dir = p->child.dir;
    WriteText(p->child.dir + "/demo.txt", demo);
    if (picture && TgaWrite((p->child.dir + "/intro.tga").c_str(), 64, 48, 24, picture->data(), 0) != 0) return false;
    // The frame rate in the title: the main loop runs and has the keyboard.
    p->top = WaitForTitle(p->dpy, p->child, "Timedemo: SWPM - FPS: ", 30000);
    if (!p->top) return false;
    p->area = RenderArea(p->dpy, p->top);
    PressKey(p->dpy, p->top, XK_p);
    return p->area != 0;
}

// 64 × 48, top row first: red on the top half's left, green on its right, blue below left,
// yellow below right.
std::vector<uint8_t> QuadrantPicture() {
    std::vector<uint8_t> px(64 * 48 * 3);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * 64 + x) * 3];  // B, G, R
            const bool right = x >= 32, bottom = y >= 24;
            p[0] = bottom && !right ? 255 : 0;
            p[1] = right ? 255 : 0;
            p[2] = (!bottom && !right) || (bottom && right) ? 255 : 0;
        }
    return px;
}

bool Near(const Rgb& p, int r, int g, int b) {
    return std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8;
}

TEST(Playback, IntroPictureFillsTheWindowTheRightWayUp) {
    const std::vector<uint8_t> picture = QuadrantPicture();
    Played p;
    ChildReaper reaper{p.child};
    ASSERT_TRUE(StartAndPlay("0000000 INTR intro.tga\r\n0600000 REST\r\n", &p, &picture)) << p.child.output;
    Image shot;
    const bool shown =
        GrabUntil(p.dpy, p.area, 20000, &shot, [](const Image& s) { return Near(s.at(s.w / 4, s.h / 4), 255, 0, 0); });
    ASSERT_TRUE(shown) << "no picture on screen";
    const int w = shot.w, h = shot.h;
    EXPECT_TRUE(Near(shot.at(w / 4, h / 4), 255, 0, 0)) << "top left red";
    EXPECT_TRUE(Near(shot.at(3 * w / 4, h / 4), 0, 255, 0)) << "top right green";
    EXPECT_TRUE(Near(shot.at(w / 4, 3 * h / 4), 0, 0, 255)) << "bottom left blue";
    EXPECT_TRUE(Near(shot.at(3 * w / 4, 3 * h / 4), 255, 255, 0)) << "bottom right yellow";
    // Full window: the corners are the picture's too (a texel in from the edge, where the
    // repeating texture does not blend in the opposite edge).
    EXPECT_TRUE(Near(shot.at(w / 32, h / 24), 255, 0, 0));
    EXPECT_TRUE(Near(shot.at(w - 1 - w / 32, h - 1 - h / 24), 255, 255, 0));
    SendDeleteWindow(p.dpy, p.top);
    EXPECT_EQ(WaitExit(p.child, 30000), 0) << p.child.output;
    XCloseDisplay(p.dpy);
}

TEST(Playback, MissingIntroPictureShowsTheRedNotice) {
    Played p;
    ChildReaper reaper{p.child};
    ASSERT_TRUE(StartAndPlay("0000000 INTR no-such-picture.tga\r\n0600000 REST\r\n", &p)) << p.child.output;
    Image shot;
    auto redCount = [](const Image& s) {
        int red = 0;
        for (const Rgb& px : s.px) red += px.r > 200 && px.g < 60 && px.b < 60;
        return red;
    };
    ASSERT_TRUE(GrabUntil(p.dpy, p.area, 20000, &shot, [&](const Image& s) { return redCount(s) > 100; }))
        << "no red notice";
    // Only the notice on the cleared background, on its one line: no tank, no grid.
    int other = 0, offLine = 0;
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < shot.w; ++x) {
            const Rgb& px = shot.at(x, y);
            const bool white = px.r == 255 && px.g == 255 && px.b == 255;
            const bool reddish = px.r >= px.g && px.g == px.b;  // the notice and its edges
            if (!white && !reddish) ++other;
            if (!white && std::abs(y - shot.h / 2) >= 40) ++offLine;
        }
    EXPECT_EQ(offLine, 0);
    EXPECT_EQ(other, 0);
    SendDeleteWindow(p.dpy, p.top);
    EXPECT_EQ(WaitExit(p.child, 30000), 0) << p.child.output;
    XCloseDisplay(p.dpy);
}

TEST(Playback, ADemoThatClosesTheProgramEndsItWithTheReportAndTheResults) {
    Played p;
    ChildReaper reaper{p.child};
    ASSERT_TRUE(StartAndPlay("0000000 DATA 0 1.3\r\n0000000 DATA 1 -0.3\r\n0003500 WMSG 16 0 0\r\n", &p))
        << p.child.output;
    const std::string scratch = p.child.dir;
    EXPECT_EQ(WaitExit(p.child, 40000), 0) << p.child.output;
    XCloseDisplay(p.dpy);
    bool onlyCrLf = false;
    const std::vector<std::string> lines = SplitCrLf(p.child.output, &onlyCrLf);
    EXPECT_EQ(lines.size(), 7u) << "the processor line and six shares: " << p.child.output;
    EXPECT_TRUE(onlyCrLf);
    const std::string results = ReadText(scratch + "/results.txt");
    const std::vector<std::string> rows = SplitCrLf(results, &onlyCrLf);
    EXPECT_TRUE(onlyCrLf) << results;
    EXPECT_GE(rows.size(), 2u) << "one line a second of a 3.5 s playback: " << results;
    for (const std::string& r : rows)
        EXPECT_TRUE(std::regex_match(r, std::regex("[0-9]+\\.[0-9]{6}\t[0-9]+\\.[0-9]{6}"))) << r;
}

// dlod_demo end to end, as a user records and plays: R, the G switch and the up arrow, R
// again; the recording holds the start camera, the switch and the key; played back (P) with
// a close line added, it runs to that line and ends the program with the report and results.
TEST(Playback, DlodRecordsAFlightAndPlaysItBack) {
    Display* dpy = OpenTestDisplay();
    ASSERT_NE(dpy, nullptr);
    Child child = Start(DLOD_DEMO_PATH, nullptr, "t72d_");
    ChildReaper reaper{child};
    ASSERT_GT(child.pid, 0);
    const std::string dir = child.dir;
    const Window top = WaitForTitle(dpy, child, "Timedemo: DLOD - FPS: ", 30000);
    ASSERT_NE(top, 0u) << child.output;
    for (KeySym key : {XK_r, XK_g, XK_Up, XK_r}) {
        PressKey(dpy, top, key);
        usleep(400000);
    }
    std::string recorded;
    const std::regex recording(
        "0000[0-9]{3} DATA 0 1\\.2064\r\n0000[0-9]{3} DATA 1 -0\\.379397\r\n0000[0-9]{3} DATA 2 4\\.75433\r\n"
        "0000[0-9]{3} DATA 3 4\\.91093\r\n0000[0-9]{3} DATA 4 -0\\.111144\r\n"
        "([0-9]{7}) WMSG 273 40007 0\r\n([0-9]{7}) KEYD 38\r\n([0-9]{7}) KEYU 38\r\n");
    std::smatch m;
    for (int waited = 0; waited < 30000 && !std::regex_match(recorded, m, recording); waited += 200) {
        usleep(200000);
        recorded = ReadText(dir + "/demo.txt");
    }
    ASSERT_TRUE(std::regex_match(recorded, m, recording)) << recorded;
    // In the order pressed; a slow frame (two processors, the sanitizer build) can take both
    // keys at once, and its lines then share their time stamp.
    EXPECT_LE(std::stoul(m[1]), std::stoul(m[2]));
    const unsigned long end = std::stoul(m[3]) + 1500;
    char close[64];
    std::snprintf(close, sizeof close, "%.7lu WMSG 16 0 0\r\n", end);
    WriteText(dir + "/demo.txt", recorded + close);
    PressKey(dpy, top, XK_p);
    EXPECT_EQ(WaitExit(child, 60000), 0) << child.output;
    XCloseDisplay(dpy);
    bool onlyCrLf = false;
    EXPECT_EQ(SplitCrLf(child.output, &onlyCrLf).size(), 7u) << "the report alone: " << child.output;
    const std::vector<std::string> rows = SplitCrLf(ReadText(dir + "/results.txt"), &onlyCrLf);
    EXPECT_GE(rows.size(), 1u) << "results of a playback of more than a second";
    for (const std::string& r : rows)
        EXPECT_TRUE(std::regex_match(r, std::regex("[0-9]+\\.[0-9]{6}\t[0-9]+\\.[0-9]{6}"))) << r;
    for (const char* name : {"demo.txt", "results.txt"}) std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

}  // namespace
