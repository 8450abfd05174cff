// Accelerators on Win32: the system's TranslateAccelerator with the program's accelerator
// resource that holds exactly the table's keys, or a table built from the entries when no
// resource matches. Tables are looked up once and kept for the run.
#include "platform/accelerator.h"
#include "platform/win32_internal.h"

#include <vector>

namespace {

struct Loaded {
    const PlAccelerator* table;
    int count;
    HACCEL accelerators;
};
std::vector<Loaded> g_loaded;

// Plain virtual keys: the system's entry for a table row.
bool SameTable(HACCEL accelerators, const PlAccelerator* table, int count) {
    const int n = CopyAcceleratorTableW(accelerators, nullptr, 0);
    if (n != count) return false;
    std::vector<ACCEL> entries(static_cast<size_t>(n));
    CopyAcceleratorTableW(accelerators, entries.data(), n);
    for (int i = 0; i < n; ++i) {
        if ((entries[i].fVirt & ~FNOINVERT) != FVIRTKEY) return false;
        if (entries[i].key != table[i].virtualKey || entries[i].cmd != (table[i].command & 0xFFFF)) return false;
    }
    return true;
}

struct ResourceSearch {
    const PlAccelerator* table;
    int count;
    HACCEL found;
};

BOOL CALLBACK TryAcceleratorResource(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR param) {
    ResourceSearch* search = reinterpret_cast<ResourceSearch*>(param);
    HACCEL accelerators = LoadAcceleratorsW(module, name);  // freed with the module
    if (accelerators && SameTable(accelerators, search->table, search->count)) {
        search->found = accelerators;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HACCEL PlAcceleratorsFromResources(const PlAccelerator* table, int count) {
    ResourceSearch search{table, count, nullptr};
    EnumResourceNamesW(PlInstance(), reinterpret_cast<LPCWSTR>(RT_ACCELERATOR), TryAcceleratorResource,
                       reinterpret_cast<LONG_PTR>(&search));
    return search.found;
}

namespace {

HACCEL AcceleratorsFor(const PlAccelerator* table, int count) {
    for (const Loaded& l : g_loaded)
        if (l.table == table && l.count == count) return l.accelerators;
    HACCEL accelerators = PlAcceleratorsFromResources(table, count);
    if (!accelerators && count > 0) {
        std::vector<ACCEL> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(ACCEL{FVIRTKEY | FNOINVERT, static_cast<WORD>(table[i].virtualKey),
                                    static_cast<WORD>(table[i].command & 0xFFFF)});
        accelerators = CreateAcceleratorTableW(entries.data(), count);
    }
    g_loaded.push_back(Loaded{table, count, accelerators});
    return accelerators;
}

}  // namespace

bool PlTranslateAccelerator(PlWindow window, const PlAccelerator* table, int count, const PlMessage& message) {
    if (!window || !table || message.window != window || message.message != WM_KEYDOWN) return false;
    if (PlIsKeyDown(VK_SHIFT) || PlIsKeyDown(VK_CONTROL) || PlIsKeyDown(VK_MENU)) return false;
    HWND hwnd = PlHwndOf(window);
    if (!hwnd) {
        // A message-only window has no system window to translate for: the table itself.
        for (int i = 0; i < count; ++i) {
            if (table[i].virtualKey != message.wParam) continue;
            PlSendMessage(window, WM_COMMAND,
                          (table[i].command & 0xFFFF) | (static_cast<WParam>(PL_COMMAND_FROM_ACCELERATOR) << 16), 0);
            return true;
        }
        return false;
    }
    HACCEL accelerators = AcceleratorsFor(table, count);
    if (!accelerators) return false;
    // The system's translation sends WM_COMMAND (high word 1) to the window procedure, which
    // hands it on to the platform window's procedure before this returns.
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = message.wParam;
    msg.lParam = message.lParam;
    msg.time = message.time;
    return TranslateAcceleratorW(hwnd, accelerators, &msg) != 0;
}
