// Template dialogs on Win32: the system's dialog manager with the template in memory, in the
// layout the resource compiler gives it (the program's dialog resource of exactly that layout
// is used when there is one), its controls, and the nested loop of a modal dialog.
#include "core/error_text.h"
#include "platform/dialog_template.h"
#include "platform/resource_script.h"
#include "platform/win32_internal.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

struct PlWin32Dialog {
    struct Item {
        int id;
        PlControlKind kind;
        HWND hwnd;
    };
    PlWindow parent = nullptr;  // the parent of a child, the owner of a top-level dialog
    PlDialogProc proc = nullptr;
    std::vector<Item> items;  // in template order (the tab order)
    std::vector<HFONT> fonts;
    HBRUSH brush = nullptr;
    bool child = false;
    bool modal = false;
    bool ended = false;  // a modal dialog's PlEndDialog came
    intptr_t result = 0;
    int defaultId = PL_IDOK;
    POINT offset{0, 0};  // a child's place relative to the parent's client area, in pixels
};

namespace {

constexpr int MAX_IMAGE_SIDE = 16384;
constexpr wchar_t DIALOG_FONT[] = L"MS Shell Dlg";
constexpr WORD DIALOG_FONT_POINTS = 8;

ErrorText<256> g_error;
PlDialogResponder g_responder = nullptr;
void* g_responderContext = nullptr;
std::vector<PlWindow> g_dialogs;

LResult DialogWindowProc(PlWindow window, uint32_t message, WParam wParam, LParam lParam) {
    PlWin32Dialog* d = PlWin32DialogOf(window);
    if (d && d->proc) return d->proc(window, message, wParam, lParam);
    return PlDefWindowProc(window, message, wParam, lParam);
}

PlWin32Dialog* LiveDialog(PlWindow window) { return PlIsWindow(window) ? PlWin32DialogOf(window) : nullptr; }

const PlWin32Dialog::Item* FindItem(PlWindow dialog, int id) {
    PlWin32Dialog* d = LiveDialog(dialog);
    if (!d) return nullptr;
    for (const PlWin32Dialog::Item& item : d->items)
        if (item.id == id && id != -1) return &item;
    return nullptr;
}

// ---- the template ---------------------------------------------------------------------

class TemplateWriter {
public:
    void Word(uint16_t v) { Bytes(&v, 2); }
    void Dword(uint32_t v) { Bytes(&v, 4); }
    void Text(const char* text) {
        const std::wstring w = PlWide(text);
        Bytes(w.c_str(), (w.size() + 1) * 2);
    }
    void Text(const wchar_t* text) { Bytes(text, (std::wcslen(text) + 1) * 2); }
    void Align() {
        while (m_bytes.size() % 4) m_bytes.push_back(0);
    }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    void Bytes(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    std::vector<uint8_t> m_bytes;
};

}  // namespace

// The dialog template in the extended layout, as the resource compiler writes a DIALOGEX.
std::vector<uint8_t> PlDialogTemplateBytes(const PlDialogTemplate& t, bool modal) {
    TemplateWriter w;
    w.Word(1);       // version
    w.Word(0xFFFF);  // extended template
    w.Dword(0);      // help id
    w.Dword(0);      // extended style
    w.Dword(PlDialogStyle(t, modal));
    w.Word(static_cast<uint16_t>(t.controlCount));
    w.Word(static_cast<uint16_t>(t.x));
    w.Word(static_cast<uint16_t>(t.y));
    w.Word(static_cast<uint16_t>(t.w));
    w.Word(static_cast<uint16_t>(t.h));
    w.Word(0);  // no menu
    w.Word(0);  // the dialog class
    w.Text(t.caption ? t.caption : "");
    w.Word(DIALOG_FONT_POINTS);
    w.Word(FW_NORMAL);
    w.Word(0);  // not italic, the default character set
    w.Text(DIALOG_FONT);
    for (int i = 0; i < t.controlCount; ++i) {
        const PlDialogControl& c = t.controls[i];
        w.Align();
        w.Dword(0);  // help id
        w.Dword(0);  // extended style
        w.Dword(PlControlStyle(c));
        w.Word(static_cast<uint16_t>(c.x));
        w.Word(static_cast<uint16_t>(c.y));
        w.Word(static_cast<uint16_t>(c.w));
        w.Word(static_cast<uint16_t>(c.h));
        w.Dword(static_cast<uint32_t>(c.id));
        w.Text(PlControlClass(c.kind));  // by name, as the resource compiler writes it
        w.Text(c.text ? c.text : "");
        w.Word(0);  // no creation data
    }
    return w.Get();
}

namespace {

struct ResourceSearch {
    const std::vector<uint8_t>* bytes;
    const void* found;
};

BOOL CALLBACK TryDialogResource(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
    ResourceSearch* search = reinterpret_cast<ResourceSearch*>(param);
    HRSRC info = FindResourceW(module, name, type);
    HGLOBAL data = info ? LoadResource(module, info) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    if (bytes && SizeofResource(module, info) >= search->bytes->size() &&
        std::memcmp(bytes, search->bytes->data(), search->bytes->size()) == 0) {
        search->found = bytes;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The program's dialog resource that is exactly this template, or null.
const void* PlDialogFromResources(const PlDialogTemplate& t, bool modal) {
    const std::vector<uint8_t> bytes = PlDialogTemplateBytes(t, modal);
    ResourceSearch search{&bytes, nullptr};
    EnumResourceNamesW(PlInstance(), reinterpret_cast<LPCWSTR>(RT_DIALOG), TryDialogResource,
                       reinterpret_cast<LONG_PTR>(&search));
    return search.found;
}

namespace {

// ---- the dialog procedure ------------------------------------------------------------

bool FocusInside(HWND hwnd) {
    HWND f = GetFocus();
    return f && (f == hwnd || IsChild(hwnd, f));
}

// A digits-only edit: the system refuses a typed non-digit (with no word of why), and the
// dialog is told with PL_EN_REFUSED so that it can say so.
constexpr UINT_PTR NUMBER_EDIT_SUBCLASS = 1;

LRESULT CALLBACK NumberEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_CHAR && wParam >= 32 && wParam != 127 && (wParam < '0' || wParam > '9')) {
        HWND dialogHwnd = GetParent(hwnd);
        PlWindow dialog = dialogHwnd ? reinterpret_cast<PlWindow>(GetWindowLongPtrW(dialogHwnd, DWLP_USER)) : nullptr;
        if (dialog && LiveDialog(dialog)) {
            const unsigned id = static_cast<unsigned>(GetDlgCtrlID(hwnd)) & 0xFFFF;
            PlPostMessage(dialog, WM_COMMAND, static_cast<WParam>((PL_EN_REFUSED << 16) | id), 0);
        }
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, NumberEditProc, NUMBER_EDIT_SUBCLASS);
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

INT_PTR CALLBACK SystemDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        return FALSE;  // the focus is set by the platform
    }
    PlWindow dialog = reinterpret_cast<PlWindow>(GetWindowLongPtrW(hwnd, DWLP_USER));
    PlWin32Dialog* d = dialog ? LiveDialog(dialog) : nullptr;
    if (!d) return FALSE;
    switch (message) {
    case WM_COMMAND: {
        const int code = HIWORD(wParam);
        if (code == BN_CLICKED) {  // a button, or Enter and Escape from the dialog manager
            PlPostMessage(dialog, WM_COMMAND, static_cast<WParam>(LOWORD(wParam)), 0);
            return TRUE;
        }
        if (code == EN_SETFOCUS || code == BN_SETFOCUS) {
            PlNoteFocus(dialog, true);
            return TRUE;
        }
        if (code == EN_KILLFOCUS || code == BN_KILLFOCUS) {
            // Within one dialog the focus stays the dialog's.
            if (!FocusInside(hwnd)) PlNoteFocus(dialog, false);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE: PlPostMessage(dialog, WM_COMMAND, PL_IDCANCEL, 0); return TRUE;  // the close box is Cancel
    case WM_CTLCOLORSTATIC:
        if (!d->brush) return FALSE;
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
        return reinterpret_cast<INT_PTR>(d->brush);
    case WM_CTLCOLORDLG: return d->brush ? reinterpret_cast<INT_PTR>(d->brush) : FALSE;
    default: return FALSE;
    }
}

// Builds the dialog window and its controls; the procedure has not run yet.
PlWindow MakeDialog(PlWindow parent, const PlDialogTemplate& t, PlDialogProc proc, bool modal) {
    if (!PlDisplayIsOpen()) {
        g_error.set("no display for the dialog");
        return nullptr;
    }
    const bool child = !modal && (t.style & PL_DIALOG_CHILD);
    HWND parentHwnd = PlIsWindow(parent) ? PlHwndOf(parent) : nullptr;
    if (child && (!parentHwnd || PlWin32DialogOf(parent))) {
        g_error.set("a child dialog needs a toolkit parent window");
        return nullptr;
    }
    if (t.controlCount < 0 || (t.controlCount > 0 && !t.controls)) {
        g_error.set("malformed dialog template");
        return nullptr;
    }
    for (int i = 0; i < t.controlCount; ++i) {
        if (t.controls[i].kind > PL_CONTROL_BUTTON) {
            g_error.set("unknown control kind %d", static_cast<int>(t.controls[i].kind));
            return nullptr;
        }
    }
    const std::vector<uint8_t> bytes = PlDialogTemplateBytes(t, modal);
    const void* resource = PlDialogFromResources(t, modal);
    const DLGTEMPLATE* dlg = static_cast<const DLGTEMPLATE*>(resource ? resource : bytes.data());

    PlWindow dialog = PlCreateMessageWindow(DialogWindowProc);
    PlWin32Dialog* d = new PlWin32Dialog;
    d->parent = PlIsWindow(parent) ? parent : nullptr;
    d->proc = proc;
    d->child = child;
    d->modal = modal;
    dialog->toolkit = new PlToolkitWindow;
    dialog->toolkit->dialog = d;
    HWND hwnd =
        CreateDialogIndirectParamW(PlInstance(), dlg, parentHwnd, SystemDialogProc, reinterpret_cast<LPARAM>(dialog));
    if (!hwnd) {
        g_error.set("the system refused the dialog (error %lu)", static_cast<unsigned long>(GetLastError()));
        delete d;
        dialog->toolkit->dialog = nullptr;
        PlDestroyWindow(dialog);
        return nullptr;
    }
    dialog->toolkit->hwnd = hwnd;
    // The controls are made in template order, each below the ones before: the child list
    // is the template's (controls nobody addresses share the id -1).
    HWND item = GetWindow(hwnd, GW_CHILD);
    for (int i = 0; i < t.controlCount && item; ++i, item = GetWindow(item, GW_HWNDNEXT)) {
        const PlDialogControl& c = t.controls[i];
        if (c.kind == PL_CONTROL_BUTTON && (c.style & PL_CONTROL_DEFAULT)) d->defaultId = c.id;
        if (c.fontSize > 0) {
            HFONT font =
                CreateFontW(-c.fontSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma");
            if (font) {
                d->fonts.push_back(font);
                SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            }
        }
        // Controls that overlap (the plot's picture, grown to its bitmap, reaches into the
        // buttons below it) are stacked in template order, the earlier on top, and each is
        // clipped by the ones above it: every repaint of the dialog, whole or in part, shows
        // the same picture, not whichever control happened to paint last.
        SetWindowLongPtrW(item, GWL_STYLE, GetWindowLongPtrW(item, GWL_STYLE) | WS_CLIPSIBLINGS);
        if (c.kind == PL_CONTROL_EDIT && (c.style & PL_CONTROL_NUMBER))
            SetWindowSubclass(item, NumberEditProc, NUMBER_EDIT_SUBCLASS, 0);
        d->items.push_back({c.id, c.kind, item});
    }
    SendMessageW(hwnd, DM_SETDEFID, static_cast<WPARAM>(d->defaultId), 0);
    if (child) {
        // Placed by the template relative to the parent's client area; kept there.
        POINT origin{0, 0};
        ClientToScreen(parentHwnd, &origin);
        RECT placed;
        GetWindowRect(hwnd, &placed);
        d->offset = POINT{placed.left - origin.x, placed.top - origin.y};
    }
    RECT client;
    GetClientRect(hwnd, &client);
    dialog->clientWidth = client.right - client.left;
    dialog->clientHeight = client.bottom - client.top;
    dialog->title = t.caption ? t.caption : "";
    g_dialogs.push_back(dialog);
    return dialog;
}

// WM_INITDIALOG, then the background; returns what the initialisation returned.
LResult InitDialog(PlWindow dialog, LParam param) {
    const LResult init = PlSendMessage(dialog, WM_INITDIALOG, 0, param);
    uint8_t r = 0, g = 0, b = 0;
    PlWin32Dialog* d = LiveDialog(dialog);
    if (d && PlDialogBrushColor(PlSendMessage(dialog, WM_CTLCOLORDLG, 0, 0), &r, &g, &b)) {
        if (d->brush) DeleteObject(d->brush);
        d->brush = CreateSolidBrush(RGB(r, g, b));
        InvalidateRect(PlHwndOf(dialog), nullptr, TRUE);
    }
    return init;
}

}  // namespace

// ---- backend side ----------------------------------------------------------------------

bool PlDialogPreTranslate(MSG* msg) {
    for (PlWindow dialog : g_dialogs) {
        HWND hwnd = PlHwndOf(dialog);
        if (hwnd && IsWindowVisible(hwnd) && (msg->hwnd == hwnd || IsChild(hwnd, msg->hwnd)) &&
            IsDialogMessageW(hwnd, msg))
            return true;
    }
    return false;
}

void PlDialogBackendShow(PlWindow dialog, PlShow how) {
    PlWin32Dialog* d = PlWin32DialogOf(dialog);
    HWND hwnd = PlHwndOf(dialog);
    if (how == PL_HIDE) {
        if (FocusInside(hwnd)) {
            // The focus goes back to the parent window, if there is one.
            HWND parent = PlIsWindow(d->parent) ? PlHwndOf(d->parent) : nullptr;
            SetFocus(parent);
            if (parent) PlNoteFocus(d->parent, true);
        }
        ShowWindow(hwnd, SW_HIDE);
    } else if (d->child) {
        // Shown over the parent without taking the activation from it.
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        ShowWindow(hwnd, SW_SHOW);
    }
}

void PlDialogBackendFocus(PlWindow dialog) {
    PlWin32Dialog* d = PlWin32DialogOf(dialog);
    for (const PlWin32Dialog::Item& item : d->items) {
        if (item.kind != PL_CONTROL_EDIT && item.kind != PL_CONTROL_BUTTON) continue;
        if (!IsWindowVisible(item.hwnd) || !IsWindowEnabled(item.hwnd)) continue;
        SetFocus(item.hwnd);
        // An edit that gets the focus this way has its text selected: typing replaces it.
        if (item.kind == PL_CONTROL_EDIT) SendMessageW(item.hwnd, EM_SETSEL, 0, -1);
        PlNoteFocus(dialog, true);
        return;
    }
}

void PlDialogBackendDestroy(PlWindow dialog) {
    PlWin32Dialog* d = PlWin32DialogOf(dialog);
    HWND hwnd = PlHwndOf(dialog);
    PlSendMessage(dialog, WM_DESTROY, 0, 0);
    g_dialogs.erase(std::remove(g_dialogs.begin(), g_dialogs.end(), dialog), g_dialogs.end());
    if (hwnd) {
        if (FocusInside(hwnd)) SetFocus(PlIsWindow(d->parent) ? PlHwndOf(d->parent) : nullptr);
        for (const PlWin32Dialog::Item& item : d->items) {
            if (item.kind != PL_CONTROL_IMAGE) continue;
            HGDIOBJ image = reinterpret_cast<HGDIOBJ>(SendMessageW(item.hwnd, STM_SETIMAGE, IMAGE_BITMAP, 0));
            if (image) DeleteObject(image);
        }
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        DestroyWindow(hwnd);
    }
    for (HFONT font : d->fonts) DeleteObject(font);
    if (d->brush) DeleteObject(d->brush);
    delete d;
}

void PlDialogFollowOwner(PlWindow window) {
    HWND owner = PlHwndOf(window);
    if (!owner) return;
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    for (PlWindow dialog : g_dialogs) {
        PlWin32Dialog* d = PlWin32DialogOf(dialog);
        if (d->parent != window || !d->child) continue;
        SetWindowPos(PlHwndOf(dialog), HWND_TOP, origin.x + d->offset.x, origin.y + d->offset.y, 0, 0,
                     SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
}

void PlDialogRaise(PlWindow window) {
    for (PlWindow dialog : g_dialogs) {
        PlWin32Dialog* d = PlWin32DialogOf(dialog);
        HWND hwnd = PlHwndOf(dialog);
        if (d->parent != window || !d->child || !IsWindowVisible(hwnd)) continue;
        // Hidden and shown: mapped again, the dialog is stacked on top.
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

bool PlDialogBelongsTo(PlWindow window, HWND hwnd) {
    for (PlWindow dialog : g_dialogs)
        if (PlWin32DialogOf(dialog)->parent == window && PlHwndOf(dialog) == hwnd) return true;
    return false;
}

void PlDialogDestroyChildren(PlWindow window) {
    std::vector<PlWindow> doomed;
    for (PlWindow dialog : g_dialogs)
        if (PlWin32DialogOf(dialog)->parent == window) doomed.push_back(dialog);
    for (PlWindow dialog : doomed) PlDestroyWindow(dialog);
}

// ---- the platform's dialog calls -------------------------------------------------------

PlWindow PlCreateDialog(PlWindow parent, const PlDialogTemplate& dialogTemplate, PlDialogProc proc, LParam param) {
    PlWindow dialog = MakeDialog(parent, dialogTemplate, proc, false);
    if (!dialog) return nullptr;
    const LResult init = InitDialog(dialog, param);
    if (PlIsWindow(dialog) && (dialogTemplate.style & PL_DIALOG_VISIBLE)) {
        PlShowWindow(dialog, PL_SHOW_NORMAL);
        if (init) PlSetFocus(dialog);
    }
    g_error.clear();
    return dialog;
}

intptr_t PlDialogBox(PlWindow owner, const PlDialogTemplate& dialogTemplate, PlDialogProc proc, LParam param) {
    PlWindow dialog = MakeDialog(owner, dialogTemplate, proc, true);
    if (!dialog) return -1;
    g_error.clear();
    const PlWindow previousFocus = PlGetFocus();
    HWND hwnd = PlHwndOf(dialog);
    // Centred over the owner (or the screen).
    RECT box, area;
    GetWindowRect(hwnd, &box);
    HWND ownerHwnd = PlWin32DialogOf(dialog)->parent ? PlHwndOf(PlWin32DialogOf(dialog)->parent) : nullptr;
    if (!ownerHwnd || !GetWindowRect(ownerHwnd, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    SetWindowPos(hwnd, nullptr, area.left + (area.right - area.left - bw) / 2,
                 area.top + (area.bottom - area.top - bh) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // As the system's modal dialogs do, the owner takes no input meanwhile.
    const bool ownerEnabled = ownerHwnd && IsWindowEnabled(ownerHwnd);
    if (ownerEnabled) EnableWindow(ownerHwnd, FALSE);

    const LResult init = InitDialog(dialog, param);
    if (PlIsWindow(dialog)) {
        PlShowWindow(dialog, PL_SHOW_NORMAL);
        if (init) PlSetFocus(dialog);
        if (g_responder) g_responder(dialog, g_responderContext);
    }

    bool quit = false;
    PlMessage quitMessage{};
    while (PlIsWindow(dialog) && !PlWin32DialogOf(dialog)->ended) {
        PlMessage m;
        if (!PlPeekMessage(&m)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        if (m.message == WM_APP_QUIT) {
            // The main loop's: kept for it.
            if (!quit) quitMessage = m;
            quit = true;
            continue;
        }
        if (PlIsDialogMessage(dialog, m)) continue;
        PlTranslateMessage(m);
        PlDispatchMessage(m);
    }
    intptr_t result = -1;
    if (ownerEnabled) EnableWindow(ownerHwnd, TRUE);
    if (PlIsWindow(dialog)) {
        result = PlWin32DialogOf(dialog)->result;
        PlDestroyWindow(dialog);
    }
    if (quit) PlPostMessage(quitMessage.window, WM_APP_QUIT, quitMessage.wParam, quitMessage.lParam);
    if (PlIsWindow(previousFocus)) PlSetFocus(previousFocus);
    return result;
}

bool PlEndDialog(PlWindow dialog, intptr_t result) {
    PlWin32Dialog* d = LiveDialog(dialog);
    if (!d) return false;
    if (d->modal) {
        d->result = result;
        d->ended = true;
    } else {
        PlShowWindow(dialog, PL_HIDE);
    }
    return true;
}

bool PlIsDialog(PlWindow window) { return LiveDialog(window) != nullptr; }

bool PlIsDialogMessage(PlWindow dialog, const PlMessage& message) {
    if (!dialog || message.window != dialog || !LiveDialog(dialog)) return false;
    PlDispatchMessage(message);
    return true;
}

int PlGetDlgItemText(PlWindow dialog, int id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    const PlWin32Dialog::Item* item = FindItem(dialog, id);
    if (!item) return 0;
    const int length = GetWindowTextLengthW(item->hwnd);
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(item->hwnd, &wide[0], length + 1);
    const std::string text = PlNarrow(wide.c_str());
    const int n = static_cast<int>(std::min(text.size(), static_cast<size_t>(size - 1)));
    std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int PlSetDlgItemText(PlWindow dialog, int id, const char* text) {
    const PlWin32Dialog::Item* item = FindItem(dialog, id);
    if (!item) {
        g_error.set("no control %d", id);
        return 1;
    }
    SetWindowTextW(item->hwnd, PlWide(text ? text : "").c_str());
    return 0;
}

int PlSetDlgItemImage(PlWindow dialog, int id, const uint8_t* bgrBottomUp, int w, int h) {
    const PlWin32Dialog::Item* item = FindItem(dialog, id);
    if (!item || item->kind != PL_CONTROL_IMAGE) {
        g_error.set("no image control %d", id);
        return 1;
    }
    if (!bgrBottomUp || w <= 0 || h <= 0 || w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE) {
        g_error.set("bad image of %d x %d pixels", w, h);
        return 1;
    }
    // A device-independent bitmap: the same bytes, rows padded to four bytes.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        g_error.set("cannot make an image of %d x %d pixels", w, h);
        return 1;
    }
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    const size_t stride = (rowBytes + 3) & ~size_t{3};
    for (int row = 0; row < h; ++row)
        std::memcpy(static_cast<uint8_t*>(bits) + static_cast<size_t>(row) * stride,
                    bgrBottomUp + static_cast<size_t>(row) * rowBytes, rowBytes);
    GdiFlush();
    HGDIOBJ previous = reinterpret_cast<HGDIOBJ>(
        SendMessageW(item->hwnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    if (previous && previous != bitmap) DeleteObject(previous);
    return 0;
}

bool PlClickDlgButton(PlWindow dialog, int id) {
    const PlWin32Dialog::Item* item = FindItem(dialog, id);
    if (!item || item->kind != PL_CONTROL_BUTTON) return false;
    PlPostMessage(dialog, WM_COMMAND, static_cast<WParam>(id & 0xFFFF), 0);
    return true;
}

void PlSetDialogResponder(PlDialogResponder responder, void* context) {
    g_responder = responder;
    g_responderContext = context;
}

const char* PlDialogGetError() { return g_error.get(); }
