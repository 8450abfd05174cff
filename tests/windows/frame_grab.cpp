// One frame of a program's own application at a fixed camera and frame step, read back from
// GL and written as TGA files, so that the Windows build's frame and the Linux build's, drawn
// from the same model files, can be compared pixel by pixel (lod_wine_picture compare).
//
//   lod_frame_grab_<build> SCENE.tga FRAME.tga [PITCH YAW X Y Z]
//       (in a folder holding the model files)
//
// The program's start-up is its own (window, context, model, field of 7000 tanks, curve). The
// loop is replaced: the render area is told it is FRAME_WIDTH x FRAME_HEIGHT (its real size
// differs between the builds by the height of the menu bar), the camera is the start camera
// (or the one given, as a demo's five DATA values give it), and FRAMES frames are drawn
// through the program's own OnFrame, FRAME_STEP_MS each, so that the tanks' places, their
// levels and the geomorphing are those of the same moment in both builds. Of the last frame,
// SCENE.tga is the back buffer once the tanks and the grid are drawn (before the statistics
// text), FRAME.tga the back buffer after the swap: the presented frame, text included (the
// front buffer of a window cannot be read back on Mesa's software rasteriser, which keeps the
// back buffer as it presented it). Both are 24-bit, top row first.
// Exit status 0, or 1 with an "ERROR: " line.
#include "app/my_app.h"
#include "image/tga_image.h"
#include "platform/messages.h"
#include "shell/glinit.h"
#include "shell/main_loop.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int FRAME_WIDTH = 640;
constexpr int FRAME_HEIGHT = 480;
constexpr int FRAMES = 3;
constexpr float FRAME_STEP_MS = 50.0f;

// The picture in the current read buffer, as TGA pixels (B, G, R), top row first.
std::vector<uint8_t> ReadPicture() {
    const size_t row = static_cast<size_t>(FRAME_WIDTH) * 3;
    std::vector<uint8_t> gl(row * FRAME_HEIGHT), tga(row * FRAME_HEIGHT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, FRAME_WIDTH, FRAME_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, gl.data());
    for (int y = 0; y < FRAME_HEIGHT; ++y) {
        const uint8_t* from = &gl[(static_cast<size_t>(FRAME_HEIGHT - 1 - y)) * row];
        uint8_t* to = &tga[static_cast<size_t>(y) * row];
        for (size_t i = 0; i < row; i += 3) {
            to[i] = from[i + 2];
            to[i + 1] = from[i + 1];
            to[i + 2] = from[i];
        }
    }
    return tga;
}

class CGrabApp : public CMyApp {
public:
    std::vector<uint8_t> m_scene, m_frame;
    bool m_grab = false;
    const char* m_failure = nullptr;
    bool m_haveCamera = false;
    float m_camera[5] = {};

    void MessageLoop() override {
        // Whatever the window system still has to say about the new window (its size with
        // the menu bar, its first paint) is handled before the frames.
        for (int pass = 0; pass < 10; ++pass) {
            MessageFilters none;
            if (!DrainMessageQueue(&none)) {
                m_failure = "the window was closed before the frame";
                return;
            }
        }
        PlSendMessage(m_window, WM_SIZE, 0,
                      static_cast<LParam>(static_cast<uint32_t>(FRAME_HEIGHT) << 16 | FRAME_WIDTH));
        const GlInitWindow* window = GlInitGetWindow();
        if (window->mode.width != FRAME_WIDTH || window->mode.height != FRAME_HEIGHT) {
            m_failure = "the render area did not take the frame's size";
            return;
        }
        ResetCamera();
        if (m_haveCamera)
            for (int i = 0; i < 5; ++i) SetCameraValue(i, m_camera[i]);
        for (int i = 0; i < FRAMES; ++i) {
            m_frameMs = FRAME_STEP_MS;
            m_grab = i == FRAMES - 1;
            OnFrame();
        }
        glFinish();
        glReadBuffer(GL_BACK);
        m_frame = ReadPicture();
        if (glGetError() != GL_NO_ERROR) m_failure = "GL could not read the frame back";
    }

protected:
    void OnSceneDrawn(const Mat4&) override {
        if (!m_grab) return;
        glFinish();
        glReadBuffer(GL_BACK);
        m_scene = ReadPicture();
    }
};

int Fail(const char* text) {
    std::printf("ERROR: %s\n", text);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 8)
        return Fail("usage: lod_frame_grab_<build> SCENE.tga FRAME.tga [PITCH YAW X Y Z] (in the model folder)");
    CGrabApp* app = new CGrabApp;
    if (argc == 8) {
        app->m_haveCamera = true;
        for (int i = 0; i < 5; ++i) {
            char* end = nullptr;
            app->m_camera[i] = std::strtof(argv[3 + i], &end);
            if (end == argv[3 + i] || *end != 0 || !std::isfinite(app->m_camera[i])) {
                delete app;
                return Fail("a camera value is not a number");
            }
        }
    }
    const int run = app->Run(&APP_WINDOW_SETTINGS, nullptr);
    if (run != 0) {
        const char* text = GetErrorText();
        delete app;
        return Fail(text ? text : "start-up failed");
    }
    int status = 0;
    if (app->m_failure) {
        status = Fail(app->m_failure);
    } else if (app->m_scene.empty()) {
        status = Fail("no scene was drawn");
    } else {
        const std::pair<const char*, const std::vector<uint8_t>*> files[] = {{argv[1], &app->m_scene},
                                                                             {argv[2], &app->m_frame}};
        for (const auto& f : files) {
            if (TgaWrite(f.first, FRAME_WIDTH, FRAME_HEIGHT, 24, f.second->data(), 0) != 0) {
                status = Fail(imageLastError());
                break;
            }
        }
    }
    delete app;
    if (status == 0) std::printf("wrote %s and %s (%d x %d)\n", argv[1], argv[2], FRAME_WIDTH, FRAME_HEIGHT);
    return status;
}
