// Win32 backend: the window class and its window procedure, which turns the system's
// messages into the platform's (keys, mouse, size, close, activation, menu commands), and the
// message pump. Menus, accelerators, message boxes and template dialogs have their own
// sources; the window operations here hand dialogs over to them.
#include "platform/accelerator.h"
#include "platform/native_win32.h"
#include "platform/time.h"
#include "platform/win32_internal.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The programs write their own line ends (CR LF, as on Linux): standard output and error take
// the bytes as they are, without the C runtime's text translation, which would double each CR.
struct BinaryStandardStreams {
    BinaryStandardStreams() {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
};
const BinaryStandardStreams g_binaryStandardStreams;

constexpr wchar_t WINDOW_CLASS[] = L"LodPlatformWindow";

bool g_open = false;
std::vector<PlWindow> g_mains;  // toolkit windows that are not dialogs

PlWindow OwnerOf(HWND hwnd) { return reinterpret_cast<PlWindow>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

bool IsMain(HWND hwnd) {
    for (PlWindow w : g_mains)
        if (PlHwndOf(w) == hwnd) return true;
    return false;
}

void ReleaseHeldKeys(PlWindow w) {
    // Keys released while another window has the focus never reach this one, so the ones
    // still held are released now, through the queue like real releases: the key state must
    // not keep a movement key down (and a recording gets its key-up).
    PlToolkitWindow* t = w->toolkit;
    for (uint32_t vk = 0; vk < t->down.size(); ++vk) {
        if (!t->down[vk]) continue;
        uint32_t lp = 1 | KEY_LPARAM_WAS_DOWN | KEY_LPARAM_RELEASE;
        if (t->extended[vk]) lp |= KEY_LPARAM_EXTENDED;
        PlPostInput(PlMessage{w, WM_KEYUP, vk, static_cast<LParam>(lp), PlTickMs(), 0});
    }
    t->down.reset();
}

// The character a key-down types with the keyboard state of the moment, 0 for none or for
// anything beyond ASCII.
uint32_t TypedCharacter(uint32_t vk, LPARAM lParam) {
    BYTE state[256];
    if (!GetKeyboardState(state)) return 0;
    wchar_t out[4] = {};
    const UINT scan = static_cast<UINT>((lParam >> 16) & 0xFF);
    const int n = ToUnicode(vk, scan, state, out, 4, 0x4 /* keep the keyboard state */);
    return n == 1 && out[0] < 128 ? static_cast<uint32_t>(out[0]) : 0;
}

void PostKey(PlWindow w, UINT message, WPARAM wParam, LPARAM lParam) {
    const uint32_t vk = static_cast<uint32_t>(wParam);
    if (vk == 0 || vk >= 256) return;
    PlToolkitWindow* t = w->toolkit;
    const bool extended = (lParam & (1 << 24)) != 0;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        uint32_t lp = 1;
        if (extended) lp |= KEY_LPARAM_EXTENDED;
        if (t->down[vk]) lp |= KEY_LPARAM_WAS_DOWN;  // auto-repeat
        t->down[vk] = true;
        t->extended[vk] = extended;
        PlPostInput(PlMessage{w, WM_KEYDOWN, vk, static_cast<LParam>(lp), PlTickMs(), TypedCharacter(vk, lParam)});
        return;
    }
    // A key-up without its key-down (pressed elsewhere) is dropped.
    if (!t->down[vk]) return;
    t->down[vk] = false;
    uint32_t lp = 1 | KEY_LPARAM_WAS_DOWN | KEY_LPARAM_RELEASE;
    if (extended) lp |= KEY_LPARAM_EXTENDED;
    PlPostInput(PlMessage{w, WM_KEYUP, vk, static_cast<LParam>(lp), PlTickMs(), 0});
}

void PostMouse(PlWindow w, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    uint32_t pl = message;
    if (message == WM_LBUTTONDBLCLK && !(w->style & PL_STYLE_DBLCLKS)) pl = WM_LBUTTONDOWN;
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        // A click takes the focus back from any other control (a panel field, for one), and
        // a drag that leaves the window keeps reaching it.
        if (GetFocus() != hwnd) SetFocus(hwnd);
        SetCapture(hwnd);
    } else if ((message == WM_LBUTTONUP || message == WM_RBUTTONUP) && !(wParam & (MK_LBUTTON | MK_RBUTTON))) {
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    const WParam buttons = wParam & (MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
    PlPostInput(PlMessage{w, pl, buttons, static_cast<LParam>(static_cast<uint32_t>(lParam)), PlTickMs(), 0});
}

bool g_active = false;
// A window that took the activation back from one of its own dialogs: the dialogs are put
// above it again once the activation is through (the system may raise the window itself
// above its owned pop-ups on some X servers without a window manager).
PlWindow g_restack = nullptr;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        PlWindow w = static_cast<PlWindow>(cs->lpCreateParams);
        w->toolkit->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    PlWindow w = OwnerOf(hwnd);
    if (!w || !PlIsWindow(w)) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) return 0;
        PlNoteClientSize(w, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED: {
        // Moved, resized or raised: the child dialogs go along, above it (the size and move
        // messages come from the default handling).
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        PlDialogFollowOwner(w);
        return result;
    }
    case WM_CLOSE: PlSendMessage(w, WM_CLOSE, 0, 0); return 0;  // the window stays
    case WM_ACTIVATE: {
        // The focus going to or coming from one of the window's own dialogs (the panel) is
        // no change of activation for the program, as with a child window.
        if (PlDialogBelongsTo(w, reinterpret_cast<HWND>(lParam))) {
            if (LOWORD(wParam) != WA_INACTIVE) g_restack = w;
            return 0;
        }
        const bool active = LOWORD(wParam) != WA_INACTIVE;
        if (active != g_active) {
            g_active = active;
            PlSendMessage(w, WM_ACTIVATE, active ? 1 : 0, 0);
        }
        return 0;
    }
    case WM_NCACTIVATE:
        // The caption stays active while one of the window's own dialogs has the focus.
        if (!wParam && PlDialogBelongsTo(w, reinterpret_cast<HWND>(lParam))) wParam = TRUE;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFOCUS: PlNoteFocus(w, true); return 0;
    case WM_KILLFOCUS:
        ReleaseHeldKeys(w);
        PlNoteFocus(w, false);
        return 0;
    case WM_ENTERMENULOOP: ReleaseHeldKeys(w); return 0;
    case WM_KEYDOWN:
    case WM_KEYUP: PostKey(w, message, wParam, lParam); return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Alt (and F10) combinations: the key state sees them, and the system opens the menu.
        PostKey(w, message, wParam, lParam);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: PostMouse(w, hwnd, message, wParam, lParam); return 0;
    case WM_COMMAND:
        if (lParam != 0) break;  // a control's notification
        if (HIWORD(wParam) == PL_COMMAND_FROM_ACCELERATOR)
            PlSendMessage(w, WM_COMMAND, wParam, 0);  // TranslateAccelerator sends it
        else
            PlPostMessage(w, WM_COMMAND, LOWORD(wParam), 0);  // a menu pick
        return 0;
    case WM_ERASEBKGND: return 1;  // the render area is drawn by GL, every frame
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// ---- helpers for the other Win32 sources ---------------------------------------------

std::wstring PlWide(const char* text) {
    if (!text || !*text) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string PlNarrow(const wchar_t* text) {
    if (!text || !*text) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

HINSTANCE PlInstance() { return GetModuleHandleW(nullptr); }

// ---- display ------------------------------------------------------------------------

bool PlOpenDisplay() {
    if (g_open) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Own device context: the GL context stays bound to the one the pixel format was set on.
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = PlInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    g_open = true;
    return true;
}

bool PlDisplayIsOpen() { return g_open; }

// ---- backend operations -------------------------------------------------------------

bool PlBackendCreate(PlWindow window, const PlWindowDesc& desc) {
    const bool popup = (desc.style & PL_STYLE_POPUP) != 0;
    const DWORD style = (popup ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    const DWORD exStyle = (desc.style & PL_STYLE_TOPMOST) ? WS_EX_TOPMOST : 0;
    RECT r{0, 0, std::max(1, desc.clientWidth), std::max(1, desc.clientHeight)};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    const bool placed = desc.x != PL_DEFAULT_POS && desc.y != PL_DEFAULT_POS;
    window->toolkit = new PlToolkitWindow;
    const std::wstring title = PlWide(desc.title);
    HWND hwnd = CreateWindowExW(exStyle, WINDOW_CLASS, title.c_str(), style, placed ? desc.x : CW_USEDEFAULT,
                                placed ? desc.y : CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                PlInstance(), window);
    if (!hwnd) {
        delete window->toolkit;
        window->toolkit = nullptr;
        return false;
    }
    g_mains.push_back(window);
    RECT client;
    GetClientRect(hwnd, &client);
    PlNoteClientSize(window, client.right - client.left, client.bottom - client.top);  // the first WM_SIZE
    return true;
}

void PlBackendDestroy(PlWindow window) {
    if (PlWin32DialogOf(window)) {
        PlDialogBackendDestroy(window);
        delete window->toolkit;
        window->toolkit = nullptr;
        return;
    }
    PlDialogDestroyChildren(window);
    HWND hwnd = PlHwndOf(window);
    g_mains.erase(std::remove(g_mains.begin(), g_mains.end(), window), g_mains.end());
    if (hwnd) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);  // no more messages for the platform window
        PlMenuDestroy(window);
        DestroyWindow(hwnd);
    }
    delete window->toolkit;
    window->toolkit = nullptr;
}

void PlBackendSetTitle(PlWindow window, const char* title) {
    if (HWND hwnd = PlHwndOf(window)) SetWindowTextW(hwnd, PlWide(title).c_str());
}

void PlBackendShow(PlWindow window, PlShow how) {
    if (PlWin32DialogOf(window)) {
        PlDialogBackendShow(window, how);
        return;
    }
    HWND hwnd = PlHwndOf(window);
    if (!hwnd) return;
    switch (how) {
    case PL_HIDE: ShowWindow(hwnd, SW_HIDE); break;
    case PL_SHOW_NORMAL: ShowWindow(hwnd, SW_SHOW); break;
    case PL_SHOW_MAXIMIZED: ShowWindow(hwnd, SW_SHOWMAXIMIZED); break;
    case PL_SHOW_MINIMIZED_NOACTIVATE: ShowWindow(hwnd, SW_SHOWMINNOACTIVE); break;
    }
    UpdateWindow(hwnd);
}

void PlBackendForeground(PlWindow window) {
    if (PlWin32DialogOf(window)) {
        PlDialogBackendShow(window, PL_SHOW_NORMAL);
        PlDialogBackendFocus(window);
        return;
    }
    HWND hwnd = PlHwndOf(window);
    if (!hwnd) return;
    if (!IsWindowVisible(hwnd)) ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
}

void PlBackendFocus(PlWindow window) {
    if (!g_open) return;
    if (PlWin32DialogOf(window)) {
        PlDialogBackendFocus(window);
        return;
    }
    if (HWND hwnd = PlHwndOf(window))
        SetFocus(hwnd);
    else if (!window)
        SetFocus(nullptr);
}

void PlBackendPump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) continue;  // the programs end through their own message
        if (PlDialogPreTranslate(&msg)) continue;
        // Keys for the render window become platform key messages with their character;
        // everything else (dialog fields, the system's own windows) is translated as usual.
        if (!IsMain(msg.hwnd)) TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (g_restack) {
        PlWindow w = g_restack;
        g_restack = nullptr;
        if (PlIsWindow(w)) PlDialogRaise(w);
    }
}

// ---- Win32 access for the window module ------------------------------------------------

HWND PlWin32Window(PlWindow window) {
    return PlIsWindow(window) && !PlWin32DialogOf(window) ? PlHwndOf(window) : nullptr;
}
