// One frame of the benchmark: the intro picture of a scripted run, or the scene (every
// tank at its level of detail, the ground grid, the statistics text), then the tank
// update for the next frame, the buffer swap and the once-per-second figures.
// Compiled into each program with the application (it is CMyApp::OnFrame).
#include "app/my_app.h"

#include "app/frame_stats.h"
#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "profile/profile.h"
#include "shell/glinit.h"
#include "text/text.h"
#include "view/projection.h"
#include "view/tank_matrix.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

namespace {

// The intro screen: the picture over the whole window, or a red notice without one.
void DrawIntro(GLuint texture, GLuint plainProgram, int w, int h) {
    SetOverlayProjection(w, h);
    glLoadIdentity();
    gpu::glBindProgramARB(GL_VERTEX_PROGRAM_ARB, plainProgram);
    if (texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_TEXTURE_2D);
        // The corners run clockwise on screen: with back faces culled, as they are for the
        // tanks, the picture would never be drawn.
        glDisable(GL_CULL_FACE);
        glBegin(GL_QUADS);
        glColor3f(1.0f, 1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(0.0f, 0.0f);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(0.0f, static_cast<float>(h));
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(static_cast<float>(w), static_cast<float>(h));
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(static_cast<float>(w), 0.0f);
        glEnd();
        glEnable(GL_CULL_FACE);
        glDisable(GL_TEXTURE_2D);
    } else {
        TextBegin();
        TextSetPosition(static_cast<float>(w) * 0.5f - 90.0f, static_cast<float>(h) * 0.5f);
        TextSetScale(1.5f);
        TextSetColor(1.0f, 0.0f, 0.0f, 1.0f);
        TextPrintf("UNABLE TO LOAD INTRO");
        TextEnd();
    }
}

constexpr float STATISTICS_EDGE = 2.0f;  // pixels kept free around the statistics text

// A white box behind the statistics text at its pen, so that the black letters stay
// readable over the dark tanks; drawn inside the text block, with its state kept.
void DrawStatisticsBacking(const char* text, float x, float y) {
    float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
    TextMeasure(text, &left, &bottom, &right, &top);
    if (right <= left) return;
    const float e = STATISTICS_EDGE;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glBegin(GL_QUADS);
    glColor3f(1.0f, 1.0f, 1.0f);
    glVertex2f(x + left - e, y + bottom - e);
    glVertex2f(x + right + e, y + bottom - e);
    glVertex2f(x + right + e, y + top + e);
    glVertex2f(x + left - e, y + top + e);
    glEnd();
    glPopAttrib();
}

}  // namespace

void StatisticsTextPen(const char* text, int w, int h, float* x, float* y) {
    float right = 0.0f;
    TextMeasure(text, nullptr, nullptr, &right, nullptr);
    *x = static_cast<float>(w) - 150.0f;
    *y = static_cast<float>(h) - 30.0f;
    if (*x + right > static_cast<float>(w) - STATISTICS_EDGE) *x = static_cast<float>(w) - STATISTICS_EDGE - right;
    if (*x < 0.0f) *x = 0.0f;
}

// Lines every 0.13333334 across the field -1 <= x, y <= 1 in the ground plane.
void CMyApp::DrawGroundGrid() {
    if (m_wireframe) return;
    glBegin(GL_LINES);
    glColor3f(0.0f, 0.0f, 0.0f);
    float v = -1.0f;
    for (int i = 0; i < 16; ++i) {
        glVertex2f(v, -1.0f);
        glVertex2f(v, 1.0f);
        glVertex2f(-1.0f, v);
        glVertex2f(1.0f, v);
        v = v + 0.13333334f;
    }
    glEnd();
}

void CMyApp::DrawStatisticsText(int w, int h) {
    SetOverlayProjection(w, h);
    glLoadIdentity();
    TextBegin();
    if (m_showPanel) {
        TextSetPosition(8.0f, 75.0f);
        TextSetScale(1.0f);
        TextPrintf("DIP/s: %.0f", m_drawsPerSecond);
    }
    char statistics[160];
    std::snprintf(statistics, sizeof statistics, "Instances: %d\r\nGeomorphing: %s\r\nFPS: %.0f\r\nMTPS: %.1f",
                  m_tanks.count, m_geomorphing ? "on" : "off", static_cast<double>(m_shownFps),
                  static_cast<double>(m_trianglesPerSecond) * 0.000001);
    TextSetScale(1.5f);
    float x = 0.0f, y = 0.0f;
    StatisticsTextPen(statistics, w, h, &x, &y);
    DrawStatisticsBacking(statistics, x, y);
    TextSetPosition(x, y);
    TextSetColor(0.0f, 0.0f, 0.0f, 1.0f);
    TextPrintf("%s", statistics);
    TextEnd();
}

Mat4 CMyApp::LoadSceneMatrices() {
    const GlInitWindow* window = GlInitGetWindow();
    SetPerspective(window->mode.width, window->mode.height);
    const Mat4 mv = SceneModelView(m_orientation, m_rotation, m_position);
    glLoadMatrixf(mv.m);
    Mat4 projection, pv;
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    multiply(projection, mv, pv);
    return pv;
}

void CMyApp::OnFrame() {
    ProfileStart(g_profTotal);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GlInitWindow* window = GlInitGetWindow();
    const int w = window->mode.width, h = window->mode.height;

    if (m_introShown) {
        // Not a benchmark frame: the total counter is left running and never stopped.
        DrawIntro(m_introTexture, m_programs[VP_PLAIN], w, h);
        GlInitSwapBuffers();
        return;
    }

    // Matrices: the view-projection, and the tanks' shared model.
    const Mat4 pv = LoadSceneMatrices();
    const Mat4 tankBase = TankBaseMatrix(m_model.boundsMin, m_model.boundsMax, m_cellSize);

    DrawLodPasses(pv, tankBase);
    DrawGroundGrid();
    OnSceneDrawn(pv);

    DrawStatisticsText(w, h);

    UpdateTanks(pv);

    ProfileStart(g_profSwapBuffers);
    GlInitSwapBuffers();
    ProfileStop(g_profSwapBuffers);

    // The figures are rates over the same span as the frame rate: from the last update to
    // the tick UpdateFps reads now, after this frame's draws have been counted. (Measuring
    // to the start of this pass would leave this frame's time out, and the first update
    // after a slow first frame would divide by no time at all.)
    const uint32_t previousUpdate = m_lastFpsTick;
    if (UpdateFps()) {
        const float interval = static_cast<float>(static_cast<uint32_t>(m_lastFpsTick - previousUpdate));
        if (m_consoleTrace && m_tanks.count > 0) {
            std::printf("%lu %f\r\n", static_cast<unsigned long>(m_curTick), m_tanks.payloadAt(0).lod);
            std::fflush(stdout);
        }
        UpdateFrameStatistics(interval, m_fps, m_trianglesPerSecond, m_drawsPerSecond, m_shownFps, m_indexAccumulator,
                              m_drawCounter);
        WriteResultsLine();
    }
    ProfileStop(g_profTotal);
}

void CMyApp::WriteResultsLine() {
    ResultsError error;
    if (!IsDemoPlaying()) {
        // The run is over: the next playback starts a new file, and may fail anew.
        ResultsClose(m_results);
        m_results.failed = false;
        return;
    }
    if (!m_results.file && !m_results.failed && ResultsOpen(m_results, "results.txt", error) != 0) {
        m_results.failed = true;
        PrintError(error.get());
    }
    if (m_results.file && ResultsAppend(m_results, static_cast<double>(m_trianglesPerSecond),
                                        static_cast<double>(m_shownFps), error) != 0) {
        m_results.failed = true;
        PrintError(error.get());
    }
}
