// The menu bar on Win32: a system menu, taken from the program's menu resource that has
// exactly the table's entries, or built from the table when no resource matches.
#include "core/error_text.h"
#include "platform/menu.h"
#include "platform/win32_internal.h"

#include <string>

namespace {

ErrorText<256> g_error;

// Checks the table's shape: pop-ups closed, the bar closed by a last PL_MENU_END. Returns
// the number of entries including that end, or 0 when malformed.
int TableLength(const PlMenuItem* items) {
    int depth = 0;
    for (int i = 0; i < 4096; ++i) {
        switch (items[i].kind) {
        case PL_MENU_POPUP:
            if (depth != 0 || !items[i].text) return 0;
            depth = 1;
            break;
        case PL_MENU_ITEM:
            if (!items[i].text) return 0;
            break;
        case PL_MENU_END:
            if (depth == 0) return i + 1;
            depth = 0;
            break;
        default: return 0;
        }
    }
    return 0;
}

UINT ItemFlags(const PlMenuItem& item, bool right) {
    UINT flags = MF_STRING;
    if (item.kind == PL_MENU_ITEM && item.checked) flags |= MF_CHECKED;
    if (right) flags |= MF_RIGHTJUSTIFY;
    return flags;
}

HMENU BuildMenu(const PlMenuItem* items) {
    HMENU bar = CreateMenu();
    bool right = false;
    for (int i = 0; items[i].kind != PL_MENU_END; ++i) {
        right = right || items[i].rightAligned;
        const std::wstring text = PlWide(items[i].text);
        if (items[i].kind == PL_MENU_ITEM) {
            AppendMenuW(bar, ItemFlags(items[i], right), items[i].command, text.c_str());
            continue;
        }
        HMENU popup = CreatePopupMenu();
        const int at = i;
        for (++i; items[i].kind != PL_MENU_END; ++i)
            AppendMenuW(popup, ItemFlags(items[i], false), items[i].command, PlWide(items[i].text).c_str());
        AppendMenuW(bar, MF_POPUP | ItemFlags(items[at], right), reinterpret_cast<UINT_PTR>(popup), text.c_str());
    }
    return bar;
}

// Whether the entry `index` of `menu` is the table's `item` (text, command, check mark,
// right alignment, pop-up or not).
bool SameEntry(HMENU menu, int index, const PlMenuItem& item, bool right, HMENU* popup) {
    wchar_t text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 255;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(index), TRUE, &info)) return false;
    if (PlWide(item.text) != text) return false;
    if (((info.fType & MFT_RIGHTJUSTIFY) != 0) != right) return false;
    if ((info.hSubMenu != nullptr) != (item.kind == PL_MENU_POPUP)) return false;
    if (item.kind == PL_MENU_ITEM && (info.wID != item.command || ((info.fState & MFS_CHECKED) != 0) != item.checked))
        return false;
    *popup = info.hSubMenu;
    return true;
}

bool SameMenu(HMENU bar, const PlMenuItem* items) {
    int index = 0;
    bool right = false;
    for (int i = 0; items[i].kind != PL_MENU_END; ++i, ++index) {
        right = right || items[i].rightAligned;
        HMENU popup = nullptr;
        if (!SameEntry(bar, index, items[i], right, &popup)) return false;
        if (items[i].kind == PL_MENU_ITEM) continue;
        int sub = 0;
        for (++i; items[i].kind != PL_MENU_END; ++i, ++sub) {
            HMENU none = nullptr;
            if (!SameEntry(popup, sub, items[i], false, &none)) return false;
        }
        if (GetMenuItemCount(popup) != sub) return false;
    }
    return GetMenuItemCount(bar) == index;
}

struct ResourceSearch {
    const PlMenuItem* items;
    HMENU found;
};

BOOL CALLBACK TryMenuResource(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR param) {
    ResourceSearch* search = reinterpret_cast<ResourceSearch*>(param);
    HMENU menu = LoadMenuW(module, name);
    if (!menu) return TRUE;
    if (SameMenu(menu, search->items)) {
        search->found = menu;
        return FALSE;
    }
    DestroyMenu(menu);
    return TRUE;
}

// Marks every item with the command in the menu and its pop-ups; returns the previous mark
// of the first, or -1.
int CheckAll(HMENU menu, uint32_t command, bool checked) {
    int previous = -1;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU popup = GetSubMenu(menu, i)) {
            const int p = CheckAll(popup, command, checked);
            if (previous < 0) previous = p;
            continue;
        }
        if (GetMenuItemID(menu, i) != command) continue;
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (previous < 0) previous = (state & MF_CHECKED) ? 1 : 0;
        CheckMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
    return previous;
}

// Calls fn(menu, position) for every item with the command, in the bar and its pop-ups;
// returns how many there were.
template <class Fn>
int ForEachItem(HMENU menu, uint32_t command, Fn fn) {
    int found = 0;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU popup = GetSubMenu(menu, i)) {
            found += ForEachItem(popup, command, fn);
            continue;
        }
        if (GetMenuItemID(menu, i) != command) continue;
        fn(menu, static_cast<UINT>(i));
        ++found;
    }
    return found;
}

}  // namespace

HMENU PlMenuFromResources(const PlMenuItem* items) {
    ResourceSearch search{items, nullptr};
    EnumResourceNamesW(PlInstance(), reinterpret_cast<LPCWSTR>(RT_MENU), TryMenuResource,
                       reinterpret_cast<LONG_PTR>(&search));
    return search.found;
}

int PlSetMenu(PlWindow window, const PlMenuItem* items) {
    HWND hwnd = PlIsWindow(window) && !PlWin32DialogOf(window) ? PlHwndOf(window) : nullptr;
    if (!hwnd) {
        g_error.set("no toolkit window for the menu");
        return 1;
    }
    HMENU menu = nullptr;
    if (items) {
        if (TableLength(items) == 0) {
            g_error.set("malformed menu table");
            return 1;
        }
        menu = PlMenuFromResources(items);
        if (!menu) menu = BuildMenu(items);
    }
    HMENU previous = window->toolkit->menu;
    SetMenu(hwnd, menu);  // the client area shrinks by the bar, and WM_SIZE reports it
    DrawMenuBar(hwnd);
    window->toolkit->menu = menu;
    if (previous) DestroyMenu(previous);
    g_error.clear();
    return 0;
}

void PlMenuDestroy(PlWindow window) {
    HMENU menu = window->toolkit->menu;
    if (!menu) return;
    SetMenu(window->toolkit->hwnd, nullptr);
    DestroyMenu(menu);
    window->toolkit->menu = nullptr;
}

int PlCheckMenuItem(PlWindow window, uint32_t command, bool checked) {
    if (!PlIsWindow(window) || !window->toolkit || !window->toolkit->menu) return -1;
    const int previous = CheckAll(window->toolkit->menu, command, checked);
    if (previous >= 0) DrawMenuBar(window->toolkit->hwnd);
    return previous;
}

bool PlIsMenuItemChecked(PlWindow window, uint32_t command) {
    if (!PlIsWindow(window) || !window->toolkit || !window->toolkit->menu) return false;
    const UINT state = GetMenuState(window->toolkit->menu, command, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

int PlEnableMenuItem(PlWindow window, uint32_t command, bool enabled) {
    if (!PlIsWindow(window) || !window->toolkit || !window->toolkit->menu) return 0;
    const int found = ForEachItem(window->toolkit->menu, command, [enabled](HMENU menu, UINT position) {
        EnableMenuItem(menu, position, MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    });
    if (found > 0) DrawMenuBar(window->toolkit->hwnd);
    return found;
}

bool PlIsMenuItemEnabled(PlWindow window, uint32_t command) {
    if (!PlIsWindow(window) || !window->toolkit || !window->toolkit->menu) return false;
    const UINT state = GetMenuState(window->toolkit->menu, command, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

int PlSetMenuItemText(PlWindow window, uint32_t command, const char* text) {
    if (!PlIsWindow(window) || !window->toolkit || !window->toolkit->menu || !text) return 0;
    const std::wstring wide = PlWide(text);
    const int found = ForEachItem(window->toolkit->menu, command, [&wide](HMENU menu, UINT position) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING;
        info.dwTypeData = const_cast<wchar_t*>(wide.c_str());
        SetMenuItemInfoW(menu, position, TRUE, &info);
    });
    if (found > 0) DrawMenuBar(window->toolkit->hwnd);
    return found;
}

int PlMenuBarHeight(PlWindow window) {
    if (!PlIsWindow(window) || !window->toolkit || !window->toolkit->menu) return 0;
    MENUBARINFO info{};
    info.cbSize = sizeof info;
    if (GetMenuBarInfo(window->toolkit->hwnd, OBJID_MENU, 0, &info)) return info.rcBar.bottom - info.rcBar.top;
    return GetSystemMetrics(SM_CYMENU);
}

const char* PlMenuGetError() { return g_error.get(); }
