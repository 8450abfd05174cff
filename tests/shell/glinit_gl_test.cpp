// The window module and the shell's start-up against Mesa under an X server.
#include "shell/app.h"
#include "shell/glinit.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

const GlInitSettings PROGRAM{0, 0, 700, 700, 16, 0, 8};

TEST(WindowModuleGl, ProgramRequestOpensAWindowWithACurrentContext) {
    ASSERT_EQ(GlInitCreateWindow(nullptr, nullptr, &PROGRAM), 0) << GlInitGetError();
    const GlInitWindow* w = GlInitGetWindow();
    ASSERT_NE(w->window, nullptr);
    EXPECT_EQ(w->mode.width, 700);
    EXPECT_EQ(w->mode.height, 700);
    EXPECT_GE(w->pixelFormat.depthBits, 16);
    EXPECT_GE(w->pixelFormat.alphaBits, 8);
    EXPECT_TRUE(w->pixelFormat.flags & PFD_DOUBLEBUFFER);
    EXPECT_NE(w->renderingContext, nullptr);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 700);
    EXPECT_EQ(viewport[3], 700);

    // A resize once the context exists also moves the viewport.
    PlSendMessage(w->window, WM_SIZE, 0, MakeLParam(300, 200));
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 300);
    EXPECT_EQ(viewport[3], 200);
    EXPECT_EQ(w->mode.width, 300);

    // A close request without an application procedure is answered and ignored.
    EXPECT_EQ(PlSendMessage(w->window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(PlIsWindow(w->window));

    EXPECT_EQ(CheckExtensions("GL_ARB_multitexture\0GL_ARB_vertex_program\0GL_ARB_vertex_buffer_object\0"), 0);
    EXPECT_EQ(CheckExtensions("GL_ARB_multitexture\0GL_XYZ_not_there\0"), 1);
    char expected[1024];
    std::snprintf(expected, sizeof expected, "GL_XYZ_not_there extension is unsupported by %s %s [%s]",
                  reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
                  reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                  reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_STREQ(GetErrorText(), expected);

    PlWindow window = w->window;
    GlInitDestroyWindow();
    EXPECT_FALSE(PlIsWindow(window));
}

TEST(WindowModuleGl, UnsatisfiableRequestFailsWithTheChoiceText) {
    const GlInitSettings impossible{GLINIT_EXACT_ALPHA, 0, 100, 100, 16, 0, 7};
    EXPECT_EQ(GlInitCreateWindow(nullptr, nullptr, &impossible), 1);
    EXPECT_STREQ(
        GlInitGetError(),
        "cannot choose pixel format(min color: 0,min depth: 16,min stencil: 0,exact alpha: 7, double buffered)");
    GlInitDestroyWindow();
    // The failed creation left nothing behind: the next one succeeds.
    ASSERT_EQ(GlInitCreateWindow(nullptr, nullptr, &PROGRAM), 0) << GlInitGetError();
    GlInitDestroyWindow();
}

class StartApp : public CGlInitGenApp {
public:
    int OnInit() override {
        ++inits;
        return initResult;
    }
    void OnShutdown() override { ++shutdowns; }
    void OnFrame() override {}
    bool OnMessage(PlWindow, uint32_t, WParam, LParam) override { return false; }
    const char* GetTitle() override { return "Start test"; }
    void MessageLoop() override {
        title = PlGetWindowTitle(m_window);
        PlSendMessage(m_window, WM_CLOSE, 0, 0);
        PlMessage m;
        while (PlPeekMessage(&m))
            if (m.message == WM_APP_QUIT) return;
    }
    int initResult = 0, inits = 0, shutdowns = 0;
    std::string title;
};

TEST(ShellRun, NormalRunAndTheTwoStartFailures) {
    {
        StartApp app;
        EXPECT_EQ(app.Run(&PROGRAM, nullptr), 0) << GetErrorText();
        EXPECT_EQ(app.title, "Start test");
        EXPECT_EQ(app.shutdowns, 1);
        EXPECT_FALSE(PlIsWindow(app.m_window));
    }
    {
        StartApp app;
        app.initResult = 1;
        EXPECT_EQ(app.Run(&PROGRAM, nullptr), 1);
        EXPECT_EQ(app.shutdowns, 0) << "no shutdown after a failed start";
        EXPECT_FALSE(PlIsWindow(app.m_window));
    }
    {
        StartApp app;
        EXPECT_EQ(app.Run(&PROGRAM, "GL_XYZ_not_there\0"), 1);
        EXPECT_EQ(app.inits, 0);
        EXPECT_EQ(std::string(GetErrorText()).rfind("GL_XYZ_not_there extension is unsupported by ", 0), 0u);
    }
}

// The orbit viewer on a real window: a right click picks the point under the cursor as the
// pivot, a left drag then turns the view about it.
class OrbitApp : public StartApp {
public:
    void MessageLoop() override {
        LoadCameraMatrix();
        glEnable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_QUADS);  // the plane z = 0 around the origin, which the start view centres
        glVertex3f(-3, -3, 0);
        glVertex3f(3, -3, 0);
        glVertex3f(3, 3, 0);
        glVertex3f(-3, 3, 0);
        glEnd();
        glFinish();
        PlSendMessage(m_window, WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(450, 300));
        PlSendMessage(m_window, WM_RBUTTONUP, 0, MakeLParam(450, 300));
        pivot = m_pivot;
        GetViewMatrix(before);
        PlSendMessage(m_window, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(350, 350));
        PlSendMessage(m_window, WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(420, 390));
        PlSendMessage(m_window, WM_LBUTTONUP, 0, MakeLParam(420, 390));
        GetViewMatrix(after);
        StartApp::MessageLoop();
    }
    Vec3 pivot{9, 9, 9};
    Mat4 before, after;
};

Vec3 EyeOf(const Mat4& m, Vec3 p) {
    const float* e = m.m;
    return Vec3{e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12], e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
                e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]};
}

TEST(ShellRun, RightClickPicksThePivotAndALeftDragTurnsAboutIt) {
    OrbitApp app;
    ASSERT_EQ(app.Run(&PROGRAM, nullptr), 0) << GetErrorText();
    // 100 pixels right of and 50 above the centre of a 700-pixel view that shows ±17·tan(22.5°)
    // around the origin: about (2.0, 1.0) on the plane.
    const float half = 17.0f * std::tan(0.785f / 2.0f);
    EXPECT_NEAR(app.pivot.x, 100.0f / 350.0f * half, 0.03f);
    EXPECT_NEAR(app.pivot.y, 50.0f / 350.0f * half, 0.03f);
    EXPECT_NEAR(app.pivot.z, 0.0f, 0.01f);
    // The drag turned the view, but the pivot stays where it was in the eye's space.
    const Vec3 pivotBefore = EyeOf(app.before, app.pivot), pivotAfter = EyeOf(app.after, app.pivot);
    EXPECT_NEAR(pivotAfter.x, pivotBefore.x, 1e-4f);
    EXPECT_NEAR(pivotAfter.y, pivotBefore.y, 1e-4f);
    EXPECT_NEAR(pivotAfter.z, pivotBefore.z, 1e-4f);
    const Vec3 corner{-3, -3, 0};
    const Vec3 cornerBefore = EyeOf(app.before, corner), cornerAfter = EyeOf(app.after, corner);
    EXPECT_GT(std::fabs(cornerAfter.x - cornerBefore.x) + std::fabs(cornerAfter.y - cornerBefore.y), 0.1f)
        << "the drag turned nothing";
}

}  // namespace
