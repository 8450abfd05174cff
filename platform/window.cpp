// The window core: handles, the one message queue, key state, focus and capture.
// Everything toolkit-specific is behind the PlBackend* calls.
#include "platform/internal.h"
#include "platform/time.h"

#include <algorithm>
#include <bitset>
#include <vector>

namespace {

// The message queue: a ring that only ever grows, so steady input traffic allocates
// nothing once the queue has been as long as it gets.
class MessageRing {
public:
    bool empty() const { return m_count == 0; }
    size_t size() const { return m_count; }
    // Index 0 is the oldest message, wherever it sits in m_slots; i must be below size().
    const PlMessage& operator[](size_t i) const { return m_slots[(m_head + i) % m_slots.size()]; }
    void push_back(const PlMessage& m) {
        grow();
        m_slots[(m_head + m_count) % m_slots.size()] = m;
        ++m_count;
    }
    // Queued ahead of everything else: taken next.
    void push_front(const PlMessage& m) {
        grow();
        // Adding the capacity before subtracting keeps the unsigned index from passing below zero:
        // head 0 of 64 slots moves to 63.
        m_head = (m_head + m_slots.size() - 1) % m_slots.size();
        m_slots[m_head] = m;
        ++m_count;
    }
    // Needs a non-empty queue, which PlPeekMessage checks first.
    PlMessage pop_front() {
        const PlMessage m = m_slots[m_head];
        m_head = (m_head + 1) % m_slots.size();
        --m_count;
        return m;
    }
    // The slots stay allocated for reuse; only the position and the count are reset.
    void clear() { m_head = m_count = 0; }
    // Drops every message for which drop(message) is true, keeping the order of the rest.
    template <class Pred>
    void remove_if(Pred drop) {
        // Compacts in place: kept never exceeds i, so a write lands on a slot that has already
        // been read.
        size_t kept = 0;
        for (size_t i = 0; i < m_count; ++i) {
            const PlMessage m = (*this)[i];
            if (!drop(m)) m_slots[(m_head + kept++) % m_slots.size()] = m;
        }
        m_count = kept;
    }

private:
    // Runs before each insertion so that a free slot exists and the modulo never divides by zero.
    // A full ring of 64 becomes 128.
    void grow() {
        if (m_count < m_slots.size()) return;
        std::vector<PlMessage> larger(std::max<size_t>(64, m_slots.size() * 2));
        // Copying in queue order unrolls a wrapped ring, which is why the head can restart at 0.
        for (size_t i = 0; i < m_count; ++i) larger[i] = (*this)[i];
        m_slots.swap(larger);
        m_head = 0;
    }

    std::vector<PlMessage> m_slots;
    size_t m_head = 0;
    size_t m_count = 0;
};

std::vector<PlWindow> g_windows;  // live windows
MessageRing g_queue;
std::bitset<256> g_keyDown;
PlWindow g_focus = nullptr;
PlWindow g_capture = nullptr;

// Looks the handle up by address without dereferencing it, so a handle whose window was already
// deleted yields null. The functions below pass handles through here before touching the record.
PlWindow Live(PlWindow w) {
    return (w && std::find(g_windows.begin(), g_windows.end(), w) != g_windows.end()) ? w : nullptr;
}

// Depends on the key alone, not on Shift or Control: VK_A (65) gives 'a' (97). A result of 0 means
// that no WM_CHAR will follow.
uint32_t CharacterForKey(uint32_t vk) {
    if (vk >= VK_A && vk <= VK_Z) return vk - VK_A + 'a';
    if (vk >= VK_0 && vk <= VK_0 + 9) return vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return vk - VK_NUMPAD0 + '0';
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    default: return 0;
    }
}

}  // namespace

PlWindow PlCreateMessageWindow(PlWindowProc proc) {
    PlWindow w = new PlWindowRec;
    w->proc = proc;
    g_windows.push_back(w);
    return w;
}

PlWindow PlCreateWindow(const PlWindowDesc& desc) {
    if (!PlDisplayIsOpen()) return nullptr;
    PlWindow w = new PlWindowRec;
    w->proc = desc.proc;
    w->style = desc.style;
    w->title = desc.title ? desc.title : "";
    // Registered before the backend runs, because WM_SIZE sent during creation reaches the
    // procedure only if Live finds the window.
    g_windows.push_back(w);
    if (!PlBackendCreate(w, desc)) {
        g_windows.erase(std::find(g_windows.begin(), g_windows.end(), w));
        delete w;
        return nullptr;
    }
    return w;
}

void PlDestroyWindow(PlWindow window) {
    PlWindow w = Live(window);
    if (!w) return;
    // Focus and capture are cleared first so that neither global keeps pointing at the deleted
    // record.
    if (g_focus == w) g_focus = nullptr;
    if (g_capture == w) g_capture = nullptr;
    if (w->toolkit) PlBackendDestroy(w);
    g_windows.erase(std::find(g_windows.begin(), g_windows.end(), w));
    // Must precede the delete: a later window could be allocated at the same address and would
    // otherwise receive these messages.
    g_queue.remove_if([w](const PlMessage& m) { return m.window == w; });
    delete w;
}

bool PlIsWindow(PlWindow window) { return Live(window) != nullptr; }

PlWindowProc PlGetWindowProc(PlWindow window) {
    PlWindow w = Live(window);
    return w ? w->proc : nullptr;
}

PlWindowProc PlSetWindowProc(PlWindow window, PlWindowProc proc) {
    PlWindow w = Live(window);
    if (!w) return nullptr;
    PlWindowProc previous = w->proc;
    w->proc = proc;
    return previous;
}

void* PlGetUserData(PlWindow window) {
    PlWindow w = Live(window);
    return w ? w->userData : nullptr;
}

void PlSetUserData(PlWindow window, void* data) {
    if (PlWindow w = Live(window)) w->userData = data;
}

void PlSetWindowTitle(PlWindow window, const char* title) {
    PlWindow w = Live(window);
    if (!w) return;
    w->title = title ? title : "";
    if (w->toolkit) PlBackendSetTitle(w, w->title.c_str());
}

const char* PlGetWindowTitle(PlWindow window) {
    PlWindow w = Live(window);
    // Points into the window's own title, so a caller must not keep it across a title change or
    // the window's destruction.
    return w ? w->title.c_str() : "";
}

void PlGetClientSize(PlWindow window, int* width, int* height) {
    PlWindow w = Live(window);
    if (width) *width = w ? w->clientWidth : 0;
    if (height) *height = w ? w->clientHeight : 0;
}

void PlShowWindow(PlWindow window, PlShow how) {
    PlWindow w = Live(window);
    if (!w) return;
    // Minimized counts as visible; only PL_HIDE clears the flag. A message-only window has just
    // this flag and nothing on screen.
    w->visible = how != PL_HIDE;
    if (w->toolkit) PlBackendShow(w, how);
}

bool PlIsWindowVisible(PlWindow window) {
    PlWindow w = Live(window);
    return w && w->visible;
}

void PlSetForegroundWindow(PlWindow window) {
    PlWindow w = Live(window);
    if (!w) return;
    if (w->toolkit) PlBackendForeground(w);
    g_focus = w;
}

LResult PlDefWindowProc(PlWindow, uint32_t, WParam, LParam) { return 0; }

bool PlPostMessage(PlWindow window, uint32_t message, WParam wParam, LParam lParam) {
    // A null window is accepted and the message is queued for whoever takes it; PlDispatchMessage
    // then returns 0 for it. A destroyed window is refused.
    if (window && !Live(window)) return false;
    g_queue.push_back(PlMessage{window, message, wParam, lParam, PlTickMs(), 0});
    return true;
}

LResult PlSendMessage(PlWindow window, uint32_t message, WParam wParam, LParam lParam) {
    PlWindow w = Live(window);
    if (!w) return 0;
    return w->proc ? w->proc(w, message, wParam, lParam) : PlDefWindowProc(w, message, wParam, lParam);
}

bool PlPeekMessage(PlMessage* out) {
    // The toolkit is pumped only when nothing waits, so messages already queued are taken before
    // new input is collected.
    if (g_queue.empty()) PlPumpEvents();
    if (g_queue.empty()) return false;
    *out = g_queue.pop_front();
    if (out->message == WM_KEYDOWN || out->message == WM_KEYUP) {
        // The key state changes here, before the caller dispatches, so a window procedure handling
        // the key already sees it through PlIsKeyDown. Codes of 256 and above are passed on but
        // not recorded.
        const WParam vk = out->wParam;
        if (vk < g_keyDown.size()) g_keyDown[vk] = out->message == WM_KEYDOWN;
    }
    return true;
}

// Call it after taking the key-down and before taking another message, since WM_CHAR goes to the
// head of the queue. It carries the key's lParam but a fresh tick.
void PlTranslateMessage(const PlMessage& msg) {
    // The character is taken next, before any input that was already waiting.
    if (msg.message == WM_KEYDOWN && msg.character != 0 && Live(msg.window))
        g_queue.push_front(PlMessage{msg.window, WM_CHAR, msg.character, msg.lParam, PlTickMs(), 0});
}

LResult PlDispatchMessage(const PlMessage& msg) {
    return PlSendMessage(msg.window, msg.message, msg.wParam, msg.lParam);
}

void PlPumpEvents() {
    if (PlDisplayIsOpen()) PlBackendPump();
}

void PlClearQueue() { g_queue.clear(); }

int PlQueuedMessageCount() { return static_cast<int>(g_queue.size()); }

bool PlIsKeyDown(uint32_t virtualKey) { return virtualKey < g_keyDown.size() && g_keyDown[virtualKey]; }

void PlSyntheticKey(uint32_t virtualKey, uint32_t flags) {
    const bool up = (flags & PL_KEY_UP) != 0;
    // The "was down" bit reflects the state as the queue will have left it so far.
    bool wasDown = PlIsKeyDown(virtualKey);
    // Later entries override earlier ones, so the last queued press or release of this key
    // decides. Two presses queued in a row therefore mark the second as a repeat even though
    // neither has been taken.
    for (size_t i = 0; i < g_queue.size(); ++i) {
        const PlMessage& m = g_queue[i];
        if ((m.message == WM_KEYDOWN || m.message == WM_KEYUP) && m.wParam == virtualKey)
            wasDown = m.message == WM_KEYDOWN;
    }
    // Starts from a repeat count of 1. A first press gives 0x1, a repeat 0x40000001 and a release
    // 0xC0000001; the extended mark adds 0x01000000.
    uint32_t lp = 1;
    if (flags & PL_KEY_EXTENDED) lp |= KEY_LPARAM_EXTENDED;
    if (up || wasDown) lp |= KEY_LPARAM_WAS_DOWN;
    if (up) lp |= KEY_LPARAM_RELEASE;
    PlMessage m{g_focus,    up ? WM_KEYUP : WM_KEYDOWN,           virtualKey, static_cast<LParam>(lp),
                PlTickMs(), up ? 0u : CharacterForKey(virtualKey)};
    // Queued even when no window has the focus: the message then reaches no procedure, but taking
    // it still updates the key state.
    g_queue.push_back(m);
}

PlWindow PlSetFocus(PlWindow window) {
    PlWindow previous = g_focus;
    PlWindow w = Live(window);
    g_focus = w;
    // A message-only window can hold the focus, and so receive synthetic keys, without the toolkit
    // being told. A null or destroyed window clears the focus, and the toolkit hears of that too.
    if (!w || w->toolkit) PlBackendFocus(w);
    return previous;
}

PlWindow PlGetFocus() { return g_focus; }

// Records a focus change without calling the backend. A loss counts only for the current holder,
// so if B gains the focus before A's loss is reported, B keeps it.
void PlNoteFocus(PlWindow window, bool focused) {
    if (focused)
        g_focus = Live(window);
    else if (g_focus == window)
        g_focus = nullptr;
}

PlWindow PlSetCapture(PlWindow window) {
    PlWindow previous = g_capture;
    g_capture = Live(window);
    return previous;
}

void PlReleaseCapture() { g_capture = nullptr; }

PlWindow PlGetCapture() { return g_capture; }

void PlNoteClientSize(PlWindow window, int width, int height) {
    PlWindow w = Live(window);
    if (!w) return;
    // Repeated reports of one size send nothing. The sizeKnown test lets a first report through
    // even when it equals the stored numbers.
    if (w->sizeKnown && w->clientWidth == width && w->clientHeight == height) return;
    w->clientWidth = width;
    w->clientHeight = height;
    w->sizeKnown = true;
    // Sent last, so the procedure already reads the new size from PlGetClientSize, and nothing
    // here touches w afterwards should the procedure destroy it. A size of 800 by 600 packs as
    // 0x02580320.
    PlSendMessage(w, WM_SIZE, 0, MakeLParam(width, height));
}

// Unlike PlPostMessage, this drops input that has no live window and keeps the time and character
// already in the message.
void PlPostInput(const PlMessage& message) {
    if (Live(message.window)) g_queue.push_back(message);
}
