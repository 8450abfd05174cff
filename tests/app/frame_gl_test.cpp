// The frame's once-per-second figures, with the real application on a real window and a
// tick the test moves by hand.
#include "app/my_app.h"

#include "platform/time.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>

namespace {

uint32_t g_tick = 500000;
uint32_t FakeTick() { return g_tick; }

// Draws frames whose duration the test decides, and stops after the first statistics update.
class CStatisticsProbe : public CMyApp {
public:
    explicit CStatisticsProbe(std::initializer_list<uint32_t> frameMs) : m_frameDurations(frameMs) {}

    int OnInit() override {
        const int result = CMyApp::OnInit();
        m_geomorphing = false;  // exactly one draw call per tank and frame
        return result;
    }
    void OnFrame() override {
        g_tick += m_frameDurations.begin()[m_framesDrawn < m_frameDurations.size() ? m_framesDrawn : 0];
        const uint32_t before = m_lastFpsTick;
        CMyApp::OnFrame();
        // With geomorphing off every tank draws exactly its base range, once.
        for (TankList::NodeRef c = m_tanks.head; c.node; c = c.node->next) m_basedIndices += c.node->payload.baseCount;
        ++m_framesDrawn;
        if (m_lastFpsTick != before || m_framesDrawn >= 50) PlPostMessage(m_window, WM_APP_QUIT, 0, 0);
    }

    std::initializer_list<uint32_t> m_frameDurations;
    size_t m_framesDrawn = 0;
    double m_basedIndices = 0;  // the base ranges' indices of every frame drawn
};

struct Case {
    std::initializer_list<uint32_t> frameMs;  // how long each frame takes
    size_t frames;                            // frames in the first statistics interval
    float intervalMs;                         // the span those frames cover
};

TEST(FrameStatistics, RatesCoverTheSameSpanAsTheFrameRate) {
    ASSERT_EQ(chdir(LOD_MODEL_DIR), 0) << "the default model files are read from " << LOD_MODEL_DIR;
    PlSetTickSource(FakeTick);
    const Case cases[] = {
        {{1500}, 1, 1500.0f},           // a slow first frame: no division by a zero interval
        {{400, 400, 400}, 3, 1200.0f},  // the frame that ends the interval counts its own time
    };
    for (const Case& c : cases) {
        CStatisticsProbe app(c.frameMs);
        ASSERT_EQ(app.Run(&APP_WINDOW_SETTINGS, nullptr), 0) << (GetErrorText() ? GetErrorText() : "");
        ASSERT_EQ(app.m_framesDrawn, c.frames);
        const float perSecond = 1000.0f / c.intervalMs;
        EXPECT_FLOAT_EQ(app.m_shownFps, static_cast<float>(c.frames) * perSecond);
        EXPECT_FLOAT_EQ(app.m_drawsPerSecond, 7000.0f * static_cast<float>(c.frames) * perSecond);
        ASSERT_GT(app.m_basedIndices, 0.0);
        EXPECT_FLOAT_EQ(app.m_trianglesPerSecond, static_cast<float>(app.m_basedIndices / 3 * perSecond));
        EXPECT_EQ(app.m_drawCounter, 0);
        EXPECT_EQ(app.m_indexAccumulator, 0.0);
    }
    PlSetTickSource(nullptr);
}

// The statistics text stays whole in the window at every width from 640 up: at its place
// (w - 150, h - 30) when it fits, moved left as far as needed when a line would pass the
// right edge ("Instances: 100000").
class CPenProbe : public CMyApp {
public:
    void MessageLoop() override {
        TextSetScale(1.5f);
        const char* fits = "Instances: 7000\r\nGeomorphing: on\r\nFPS: 7\r\nMTPS: 2.5";
        const char* wide = "Instances: 100000\r\nGeomorphing: off\r\nFPS: 0\r\nMTPS: 0.0";
        for (int w : {640, 700, 1024, 1920}) {
            for (const char* text : {fits, wide}) {
                float x = 0.0f, y = 0.0f, left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
                StatisticsTextPen(text, w, 700, &x, &y);
                TextMeasure(text, &left, &bottom, &right, &top);
                ASSERT_GT(right, 100.0f) << "a real measure";
                EXPECT_EQ(y, 670.0f);
                EXPECT_GE(x + left, 0.0f) << w;
                EXPECT_LE(x + right, static_cast<float>(w)) << w << ": " << text;
                EXPECT_GT(y + bottom, 0.0f);
                EXPECT_LE(y + top, 700.0f);
                if (right <= 148.0f) {
                    EXPECT_EQ(x, static_cast<float>(w) - 150.0f) << "at its place: " << text;
                }
            }
            float wideRight = 0.0f;
            TextMeasure(wide, nullptr, nullptr, &wideRight, nullptr);
            EXPECT_GT(wideRight, 150.0f) << "the wide text does not fit 150 columns";
        }
    }
};

TEST(FrameStatistics, TextStaysWholeAtEveryWidth) {
    ASSERT_EQ(chdir(LOD_MODEL_DIR), 0);
    CPenProbe app;
    ASSERT_EQ(app.Run(&APP_WINDOW_SETTINGS, nullptr), 0) << (GetErrorText() ? GetErrorText() : "");
}

}  // namespace
