// Modal message boxes on Win32: the system's own, which runs its nested loop until answered.
#include "platform/dialogs.h"
#include "platform/win32_internal.h"

namespace {

PlMessageBoxResponder g_responder = nullptr;
void* g_responderContext = nullptr;

}  // namespace

void PlSetMessageBoxResponder(PlMessageBoxResponder responder, void* context) {
    g_responder = responder;
    g_responderContext = context;
}

int PlMessageBox(PlWindow owner, const char* text, const char* caption, uint32_t type) {
    if (!text) text = "";
    if (!caption) caption = "Error";  // the default caption
    if (g_responder) return g_responder(text, caption, type, g_responderContext);
    // The platform's flags and answers are the system's numbers.
    UINT flags = MB_OK;
    if ((type & 0xF) == PL_MB_YESNO) flags = MB_YESNO;
    if ((type & 0xF0) == PL_MB_ICONERROR) flags |= MB_ICONERROR;
    if ((type & 0xF0) == PL_MB_ICONWARNING) flags |= MB_ICONWARNING;
    HWND hwnd = PlIsWindow(owner) ? PlHwndOf(owner) : nullptr;
    const int answer = MessageBoxW(hwnd, PlWide(text).c_str(), PlWide(caption).c_str(), flags);
    if (answer == 0) return (type & 0xF) == PL_MB_YESNO ? PL_IDNO : PL_IDOK;  // the box could not be shown
    return answer;
}
