#include "app/my_app.h"

#include "app/curve_setting.h"
#include "gpu/extensions.h"
#include "gpu/vertex_programs.h"
#include "panel/panel.h"
#include "panel/value_dialog.h"
#include "platform/dialogs.h"
#include "platform/time.h"
#include "resources/resources.h"
#include "scene/line_indices.h"
#include "scene/tanks.h"
#include "shell/main_loop.h"
#include "shell/startup_checks.h"
#include "text/text.h"
#include "view/camera.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

bool KeyHeld(int virtualKey) { return PlIsKeyDown(static_cast<uint32_t>(virtualKey)); }

}  // namespace

void SetModelErrorText(const char* loaderText, const char* prefix, const char* const* names, int nameCount,
                       const char* runName) {
    if (!loaderText) loaderText = "";
    const bool notOpened = std::strstr(loaderText, "unable to open") || std::strstr(loaderText, "failed to open");
    for (int i = 0; notOpened && i < nameCount; ++i) {
        char path[256];
        std::snprintf(path, sizeof path, "%s%s", prefix, names[i]);
        struct stat info;
        if (stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, R_OK) == 0) continue;
        char folder[1024];
        if (!getcwd(folder, sizeof folder)) std::snprintf(folder, sizeof folder, "(the current folder)");
        SetErrorText(
            "%s: no readable %s in %s (the model is read from the folder the program starts in); start it in the "
            "model folder (build/models), or with: bash scripts/run.sh --open %s",
            loaderText, path, folder, runName);
        return;
    }
    SetErrorText("%s", loaderText);
}

// The arrow codes are consecutive (left 37, up 38, right 39, down 40), and so are those of the
// keypad digits, so two range tests cover all fourteen keys.
bool IsRecordedKey(uint32_t vk) { return (vk >= VK_LEFT && vk <= VK_DOWN) || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9); }

CMyApp::CMyApp() = default;

// The model's CPU arrays and the tank list's blocks go with their members; buffer
// objects were released by OnShutdown while the context was current.
CMyApp::~CMyApp() { m_tanks.release(); }

const char* CMyApp::GetTitle() {
#if defined(LOD_SWPM)
    return "Timedemo: SWPM";
#else
    return "Timedemo: DLOD";
#endif
}

int CMyApp::OnInit() {
    // The curve a run starts with, read before anything is made: a malformed LOD_CURVE ends
    // the start-up.
    CurveParameters curve = CURVE_START_VALUES;
    CurveError curveError;
    if (CurveFromEnvironment(&curve, curveError) != 0) {
        SetErrorText("%s", curveError.get());
        return 1;
    }

    // 1. Driver check.
    const GLubyte* vendor = glGetString(GL_VENDOR);
    if (CheckDriverVendor(reinterpret_cast<const char*>(vendor), m_window) != 0) return 1;

    // 2. Extensions.
    if (LoadMultitextureEntryPoints() != 0 || LoadVertexProgramEntryPoints() != 0 ||
        LoadVertexBufferEntryPoints() != 0) {
        SetErrorText("failed to initialize extension");
        return 1;
    }

    // 3. The five vertex programs, each name kept as soon as it exists.
    for (int i = 0; i < VP_COUNT; ++i) {
        m_programs[i] = CreateVertexProgram(VertexProgramText(i), VertexProgramLength(i));
        if (m_programs[i] == 0) {
            SetErrorText("failed to create shader");
            return 1;
        }
    }

    // The batched passes' programs and buffers, where the driver has what they need;
    // without them the per-tank passes are all there is (the menu says why).
    TankBatchCreate(m_batch);

    // 4. The model.
    if (LoadModel() != 0) return 1;

    // 5. Line indices for wireframe drawing: the six of triangle t at 6t .. 6t + 5.
    int32_t indexCount = 0;
    const uint16_t* indices = ModelIndices(&indexCount);
    {
        std::vector<uint16_t> lines(static_cast<size_t>(indexCount) * 2);
        if (indexCount > 0) BuildLineIndices(indices, indexCount, lines.data());
        GLuint name = 0;
        gpu::glGenBuffersARB(1, &name);
        m_wireIndexBuffer = name;
        gpu::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, m_wireIndexBuffer);
        gpu::glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLsizeiptrARB>(lines.size() * 2), lines.data(),
                             GL_STATIC_DRAW_ARB);
    }

    // 6. Every draw goes through the vertex programs, from vertex and normal arrays.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glCullFace(GL_BACK);
    glEnable(GL_VERTEX_PROGRAM_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);

    // 7. Menu, accelerators and the control panel; the render window keeps the focus.
    m_menu = ResourcesMenu(IDR_MAIN_MENU);
    PlSetMenu(m_window, m_menu);
    m_accelerators = ResourcesAccelerators(IDR_ACCELERATORS, &m_acceleratorCount);
    m_panel = PanelCreate(m_window, PanelApply, this);
    if (!m_batch.created) {
        PlEnableMenuItem(m_window, ID_RENDER_BATCHED, false);
        char text[320];
        std::snprintf(text, sizeof text, "Batched draws (unavailable: %s)", m_batch.unavailable.get());
        PlSetMenuItemText(m_window, ID_RENDER_BATCHED, text);
    }
    PlSetFocus(m_window);

    // 8, 9, 10. The tank field, the response curve (the start values unless LOD_CURVE
    // gives others), and the panel hidden unless asked for.
    CreateTanks(7000);
    setCurveParameters(curve.alpha, curve.beta, curve.gamma, curve.eta, curve.omega);
    if (!m_showPanel && m_panel) PlShowWindow(m_panel, PL_HIDE);

    // 11. The default font, drawing in black.
    TextInit();
    TextSetColor(0.0f, 0.0f, 0.0f, 1.0f);

    // 12, 13. Loop clock and the fly camera's start.
    m_curTick = PlTickMs();
    ResetCamera();
    return 0;
}

void CMyApp::OnShutdown() {
    ResultsClose(m_results);
    ReleaseModel();
    TankBatchRelease(m_batch);
    if (m_wireIndexBuffer) {
        GLuint name = m_wireIndexBuffer;
        gpu::glDeleteBuffersARB(1, &name);
        m_wireIndexBuffer = 0;
    }
    TextShutdown();
}

bool CMyApp::OnMessage(PlWindow, uint32_t message, WParam wParam, LParam lParam) {
    const uintptr_t lp = static_cast<uintptr_t>(lParam);
    switch (message) {
    case WM_KEYDOWN: {
        const uint32_t vk = static_cast<uint32_t>(wParam);
        if (IsRecordedKey(vk)) AfterRecord(m_demo.RecordKeyDown(static_cast<int>(vk)));
        // Key 1 is outside the recorded ranges, so a demo does not carry this switch.
        if (vk == VK_1) m_consoleTrace = !m_consoleTrace;
        return false;
    }
    case WM_KEYUP: {
        const uint32_t vk = static_cast<uint32_t>(wParam);
        if (IsRecordedKey(vk)) AfterRecord(m_demo.RecordKeyUp(static_cast<int>(vk)));
        return false;
    }
    case WM_COMMAND: OnCommand(LoWord(static_cast<uintptr_t>(wParam))); return false;
    // The left button drags the fly camera's look.
    case WM_LBUTTONDOWN:
        PlSetFocus(m_window);
        // Capture keeps the mouse moves coming while the pointer is outside the window, until the
        // button is released.
        PlSetCapture(m_window);
        m_lookLastX = static_cast<int32_t>(LoWord(lp));
        m_lookLastY = static_cast<int32_t>(HiWord(lp));
        m_lookDragging = true;
        return true;
    case WM_MOUSEMOVE: {
        if (!m_lookDragging) return false;
        // During a captured drag the pointer can be left of or above the window, where coordinates
        // are negative: a low word of 0xFFFB must read as -5, not 65531.
        const int x = SignedLoWord(lp), y = SignedHiWord(lp);
        // The look turns by the distance since the previous move, not since the press: x going
        // 100, 104, 109 gives steps of 4 and 5. That is why the last position is stored again
        // below.
        FlyLookStep(&m_pitch, &m_yaw, x - m_lookLastX, y - m_lookLastY);
        UpdateOrientation();
        AfterRecord(m_demo.RecordData(0, m_pitch));
        AfterRecord(m_demo.RecordData(1, m_yaw));
        m_lookLastX = x;
        m_lookLastY = y;
        return true;
    }
    case WM_LBUTTONUP:
        PlReleaseCapture();
        m_lookDragging = false;
        return true;
    default: return false;
    }
}

void CMyApp::MessageLoop() {
    MessageFilters filters;
    filters.dialog = PanelMessage;
    filters.accelerator = AcceleratorMessage;
    filters.context = this;
    for (;;) {
        m_demo.Step();
        AfterStep();
        if (!DrainMessageQueue(&filters)) return;
        AdvanceLoopClock(&m_prevTick, &m_curTick, &m_frameMs);
        if (PlGetFocus() == m_window) MoveByKeys();
        OnFrame();
    }
}

// m_orientation is derived, so code that changes pitch or yaw has to call this before the
// orientation is read again.
void CMyApp::UpdateOrientation() { m_orientation = FlyOrientation(m_pitch, m_yaw); }

// The new position is not written to a recording; the key presses and releases that OnMessage
// records stand for the movement.
void CMyApp::MoveByKeys() { m_position = m_position + FlyMoveDelta(m_orientation, m_frameMs, KeyHeld); }

void CMyApp::SetCameraValue(int index, float value) {
    switch (index) {
    // Pitch is only stored here, and the orientation is rebuilt when the yaw arrives. The
    // recording code therefore writes index 0 before index 1.
    case 0: m_pitch = value; break;
    case 1:
        m_yaw = value;
        UpdateOrientation();
        break;
    case 2: m_position.x = value; break;
    case 3: m_position.y = value; break;
    case 4: m_position.z = value; break;
    default: break;
    }
}

void CMyApp::ResetCamera() {
    m_pitch = APP_START_PITCH;
    m_yaw = APP_START_YAW;
    UpdateOrientation();
    m_position = APP_START_POSITION;
    RecordCamera();
}

void CMyApp::RecordCamera() {
    AfterRecord(m_demo.RecordData(0, m_pitch));
    AfterRecord(m_demo.RecordData(1, m_yaw));
    AfterRecord(m_demo.RecordData(2, m_position.x));
    AfterRecord(m_demo.RecordData(3, m_position.y));
    AfterRecord(m_demo.RecordData(4, m_position.z));
}

// The leading :: reaches the free function in the scene code; without it the name would mean this
// method. The call also fills in the rows, columns and cell size that belong to the new field.
void CMyApp::CreateTanks(int32_t count) {
    ::CreateTanks(m_tanks, count, &m_tankRows, &m_tankColumns, &m_cellSize, TankTemplate(), PrepareTankCopy);
}

void CMyApp::UpdateTanks(Mat4 viewProjection) {
    // Put together anew on each call, so values applied in the panel count from the next tank
    // update on.
    const CurveParameters curve{m_alpha, m_beta, m_gamma, m_eta, m_omega};
    ::UpdateTanks(m_tanks, viewProjection, m_orientation, m_rotation, m_position, m_cellSize, curve, m_frameMs,
                  GlInitGetWindow()->mode.width);  // clocks the "UpdateTanks" phase itself
}

void CMyApp::setCurveParameters(float alpha, float beta, float gamma, float eta, float omega) {
    m_alpha = alpha;
    m_beta = beta;
    m_gamma = gamma;
    m_eta = eta;
    m_omega = omega;
    // Apply in the panel ends up here too, so the panel is given the same values that were just
    // stored.
    if (m_panel) PanelSetCurveParameters(m_panel, CurveParameters{alpha, beta, gamma, eta, omega});
}

void CMyApp::PanelApply(void* app, const CurveParameters& c, const char* refused) {
    CMyApp* self = static_cast<CMyApp*>(app);
    self->setCurveParameters(c.alpha, c.beta, c.gamma, c.eta, c.omega);
    if (refused) self->ErrorBox(refused);
}

bool CMyApp::PanelMessage(const PlMessage& message, void* app) {
    CMyApp* self = static_cast<CMyApp*>(app);
    // Without a panel the result is false, and the message is not taken here.
    return self->m_panel && PlIsDialogMessage(self->m_panel, message);
}

bool CMyApp::AcceleratorMessage(const PlMessage& message, void* app) {
    CMyApp* self = static_cast<CMyApp*>(app);
    return PlTranslateAccelerator(self->m_window, self->m_accelerators, self->m_acceleratorCount, message);
}

void CMyApp::SetMenuCheck(uint32_t command, bool checked) { PlCheckMenuItem(m_window, command, checked); }

void CMyApp::OnCommand(uint32_t command) {
    switch (command) {
    case ID_RENDER_WIREFRAME:
        m_wireframe = !m_wireframe;
        SetMenuCheck(command, m_wireframe);
        break;
    case ID_RENDER_GEOMORPHING:
        m_geomorphing = !m_geomorphing;
        SetMenuCheck(command, m_geomorphing);
        break;
    case ID_RENDER_LIGHT:
        m_lightOffset = m_lightOffset == 0 ? 2 : 0;
        SetMenuCheck(command, m_lightOffset == 0);
        break;
    case ID_RENDER_UI:
        m_showPanel = !m_showPanel;
        SetMenuCheck(command, m_showPanel);
        if (m_panel) PlShowWindow(m_panel, m_showPanel ? PL_SHOW_NORMAL : PL_HIDE);
        break;
    case ID_RENDER_CULL:
        m_cullOffscreen = !m_cullOffscreen;
        SetMenuCheck(command, m_cullOffscreen);
        break;
    case ID_RENDER_BATCHED:
        if (!ToggleBatched()) return;  // refused: not recorded
        break;
    case ID_OBJECTS: AskTankCount(); return;     // not recorded
    case ID_CAMERA_HOME: ResetCamera(); return;  // recorded as the camera's DATA lines
    case ID_DEMO_RECORD: ToggleRecording(); return;
    case ID_DEMO_PLAY: TogglePlayback(); return;
    default: return;  // a command the table does not name
    }
    // The switches are recorded, so that a played demo repeats them.
    AfterRecord(m_demo.RecordWindowMessage(WM_COMMAND, static_cast<int>(command), 0));
}

bool CMyApp::ToggleBatched() {
    if (!m_batch.created) {
        char text[512];
        std::snprintf(text, sizeof text, "Batched draws are not available: they %s. The per-tank draws stay.",
                      m_batch.unavailable.get() ? m_batch.unavailable.get() : "cannot run here");
        // A playing demo goes on: the console says it, a message box would hold the run.
        if (m_demo.IsPlaying())
            PrintError(text);
        else
            ErrorBox(text);
        return false;
    }
    m_batched = !m_batched;
    SetMenuCheck(ID_RENDER_BATCHED, m_batched);
    return true;
}

void CMyApp::AskTankCount() {
    const uint32_t start = PlTickMs();
    const int count = ValueDialogRun(m_window, m_tanks.count);
    LeaveOutPause(start);
    if (count < 0) return;  // Cancel
    if (count > APP_TANK_COUNT_MAX) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "%d tanks are more than this program can draw: at most %d. The field keeps its %d tanks.", count,
                      APP_TANK_COUNT_MAX, m_tanks.count);
        ErrorBox(text);
        return;
    }
    CreateTanks(count);
}

void CMyApp::AfterRecord(int result) {
    if (result == 0) return;
    SetMenuCheck(ID_DEMO_RECORD, false);
    ErrorBox(m_demo.GetRecordError());
}

void CMyApp::PrintError(const char* text) {
    // A null text becomes an empty one because printf must not be given null for %s. The flush
    // makes the line appear at once even when the output goes to a pipe or file.
    std::printf("ERROR: %s\r\n", text ? text : "");
    std::fflush(stdout);
}

void CMyApp::ToggleRecording() {
    if (m_demo.IsRecording()) {
        m_demo.StopRecording();
        SetMenuCheck(ID_DEMO_RECORD, false);
        return;
    }
    // Both commands use "demo.txt": recording now would empty the demo being played.
    if (m_demo.IsPlaying()) {
        ErrorBox(
            "A demo is playing from demo.txt, the file a recording writes: recording now would "
            "overwrite it. Stop the playback (Play) first, then Record.");
        return;
    }
    if (m_demo.StartRecording("demo.txt") != 0) {
        ErrorBox(m_demo.GetRecordError());
        return;
    }
    SetMenuCheck(ID_DEMO_RECORD, true);
    RecordCamera();
}

void CMyApp::FinishPlayback() {
    m_demo.StopPlayback();
    SetMenuCheck(ID_DEMO_PLAY, false);
    HideIntro();
    // No key the demo held down stays down: the four arrows, as always, and every other
    // key the playback pressed and did not release (the keypad digits among them).
    for (uint32_t vk : {VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN})
        if (!m_demo.IsKeyHeldByPlayback(static_cast<int>(vk))) PlSyntheticKey(vk, PL_KEY_UP | PL_KEY_EXTENDED);
    m_demo.ReleaseHeldKeys();
}

void CMyApp::AfterStep() {
    if (!m_demo.IsPlaying()) return;
    switch (m_demo.Outcome()) {
    case DEMO_PLAYING: return;
    case DEMO_ENDED:
        // A demo whose last line closed the program ends with the program.
        if (!m_demo.m_closeSent) FinishPlayback();
        return;
    case DEMO_REFUSED: {
        // The text goes before the stop: stopping keeps it, but a later open would not.
        char text[DEMO_ERROR_TEXT_SIZE + 64];
        std::snprintf(text, sizeof text, "%s", m_demo.GetErrorText() ? m_demo.GetErrorText() : "");
        FinishPlayback();
        PrintError(text);
        ErrorBox(text);
        return;
    }
    }
}

void CMyApp::ErrorBox(const char* text) {
    const uint32_t start = PlTickMs();
    PlMessageBox(m_window, text, nullptr, PL_MB_OK | PL_MB_ICONERROR);
    LeaveOutPause(start);
}

void CMyApp::LeaveOutPause(uint32_t pauseStartTick) {
    const uint32_t pause = PlTickMs() - pauseStartTick;
    // The clocks move on by the pause: the next statistics update measures the frames' time
    // alone, the next pass's frame time leaves the pause out, and a demo that plays goes on
    // from the line it had reached, its lines as far apart as written.
    m_lastFpsTick += pause;
    m_curTick += pause;
    if (m_demo.IsPlaying()) m_demo.DelayClock(pause);
}

void CMyApp::TogglePlayback() {
    if (m_demo.IsPlaying()) {
        FinishPlayback();
        return;
    }
    m_demo.m_closeSent = false;
    if (m_demo.StartPlayback("demo.txt") != 0) {
        ErrorBox(m_demo.GetErrorText());
        return;
    }
    SetMenuCheck(ID_DEMO_PLAY, true);
    m_trianglesPerSecond = 0.0f;
    m_drawsPerSecond = 0.0f;
    m_shownFps = 0.0f;
}
