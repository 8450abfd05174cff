// What the frame shows in its render modes, read from the screen on a real window: one tank
// seen from above, lit, unlit and as wireframe, and the ground grid that wireframe leaves
// out. Reads the screen, so it runs alone.
#include <gtest/gtest.h>

#include "app/my_app.h"
#include "resources/resource_ids.h"
#include "tests/app/app_test_support.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

// Last: the X11 headers define macros (None, Bool) that clash with the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "platform/native_x11.h"

namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xRRGGBB, rows from the top
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Shot Grab(PlWindow window) {
    Display* dpy = PlX11Display();
    const ::Window area = PlX11RenderDrawable(window);
    XSync(dpy, False);
    XWindowAttributes a;
    Shot s;
    if (!XGetWindowAttributes(dpy, area, &a)) return s;
    XImage* img = XGetImage(dpy, area, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return s;
    s.w = a.width;
    s.h = a.height;
    s.px.resize(static_cast<size_t>(s.w) * s.h);
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) s.px[static_cast<size_t>(y) * s.w + x] = XGetPixel(img, x, y) & 0xFFFFFF;
    XDestroyImage(img);
    return s;
}

constexpr uint32_t WHITE = 0xFFFFFF, BLACK = 0x000000;

// The statistics text stays within 150 columns from the right and 130 rows from the top.
bool InText(const Shot& s, int x, int y) { return x >= s.w - 152 && y < 130; }

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    void add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    bool empty() const { return right < 0; }
};

class CModesApp : public CMyApp {
public:
    void MessageLoop() override {
        // One tank at the field's centre, seen from straight above, held at a coarser window
        // (λ = 0.5, geomorphing off), so that its ranges start inside the index buffers.
        CreateTanks(1);
        setCurveParameters(0.0f, 0.5f, 1.0f, 15.0f, 0.0f);
        Command(ID_RENDER_GEOMORPHING);
        m_pitch = 0.0f;
        m_yaw = 0.0f;
        UpdateOrientation();
        m_position = Vec3{0.0f, 0.0f, -30.0f};
        Frames();
        lit = Grab(m_window);
        baseFirst = m_tanks.payloadAt(0).baseFirst;
        Command(ID_RENDER_LIGHT);
        Frames();
        unlit = Grab(m_window);
        Command(ID_RENDER_LIGHT);
        Command(ID_RENDER_WIREFRAME);
        Frames();
        wire = Grab(m_window);
        CreateTanks(0);
        Frames();
        emptyWire = Grab(m_window);
        Command(ID_RENDER_WIREFRAME);
        Frames();
        emptyFilled = Grab(m_window);
    }
    void Frames() {
        for (int i = 0; i < 3; ++i) OnFrame();
    }
    void Command(uint32_t command) { PlSendMessage(m_window, WM_COMMAND, command, 0); }

    Shot lit, unlit, wire, emptyWire, emptyFilled;
    int32_t baseFirst = 0;
};

TEST(FrameModes, LitUnlitWireframeAndTheGrid) {
    apptest::ScratchFolder scratch;
    CModesApp app;
    ASSERT_EQ(app.Run(&APP_WINDOW_SETTINGS, nullptr), 0) << (GetErrorText() ? GetErrorText() : "");
    ASSERT_GT(app.lit.w, 0);

    // Lit: the tank is shaded, many colours; none of them black or white.
    std::vector<bool> tank(app.lit.px.size(), false);
    Box tankBox;
    std::set<uint32_t> litColours;
    for (int y = 0; y < app.lit.h; ++y)
        for (int x = 0; x < app.lit.w; ++x) {
            const uint32_t p = app.lit.at(x, y);
            if (p == WHITE || p == BLACK) continue;
            tank[static_cast<size_t>(y) * app.lit.w + x] = true;
            tankBox.add(x, y);
            litColours.insert(p);
        }
    ASSERT_FALSE(tankBox.empty()) << "the tank is on screen";
    ASSERT_GT(app.baseFirst, 0) << "the window starts inside the index buffer";
    EXPECT_GT(tankBox.right - tankBox.left, 100) << "seen from close by";
    EXPECT_GT(litColours.size(), 10u) << "lit faces are shaded";

    // Unlit: the same silhouette in one colour.
    std::set<uint32_t> unlitColours;
    for (size_t i = 0; i < tank.size(); ++i)
        if (tank[i]) unlitColours.insert(app.unlit.px[i]);
    EXPECT_EQ(unlitColours.size(), 1u) << "unlit faces are not shaded";

    // Wireframe: lines of the same mesh, so they span the tank's outline and stay inside it;
    // no ground grid, and the inside of the faces shows the background.
    Box wireBox;
    int wireOutside = 0, background = 0;
    for (int y = 0; y < app.wire.h; ++y)
        for (int x = 0; x < app.wire.w; ++x) {
            const uint32_t p = app.wire.at(x, y);
            const bool inBox =
                x >= tankBox.left - 2 && x <= tankBox.right + 2 && y >= tankBox.top - 2 && y <= tankBox.bottom + 2;
            if (p == WHITE) {
                background += tank[static_cast<size_t>(y) * app.wire.w + x];
                continue;
            }
            if (InText(app.wire, x, y)) continue;
            if (inBox)
                wireBox.add(x, y);
            else
                ++wireOutside;
        }
    EXPECT_EQ(wireOutside, 0) << "no grid and no line off the tank";
    ASSERT_FALSE(wireBox.empty());
    EXPECT_LE(std::abs(wireBox.left - tankBox.left), 3);
    EXPECT_LE(std::abs(wireBox.right - tankBox.right), 3);
    EXPECT_LE(std::abs(wireBox.top - tankBox.top), 3);
    EXPECT_LE(std::abs(wireBox.bottom - tankBox.bottom), 3);
    EXPECT_GT(background, 0) << "lines, not filled faces";

    // Without tanks: wireframe shows only the text; the filled frame draws the grid.
    int gridWire = 0, gridFilled = 0;
    for (int y = 0; y < app.emptyWire.h; ++y)
        for (int x = 0; x < app.emptyWire.w; ++x) {
            if (InText(app.emptyWire, x, y)) continue;
            gridWire += app.emptyWire.at(x, y) != WHITE;
            gridFilled += app.emptyFilled.at(x, y) == BLACK;
        }
    EXPECT_EQ(gridWire, 0);
    EXPECT_GT(gridFilled, 300);
}

}  // namespace
