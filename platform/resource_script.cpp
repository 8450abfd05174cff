// Resource scripts from the tables. The style numbers are the system's, written out here so
// that the Linux build, which writes the script, needs no Windows header.
#include "platform/resource_script.h"

#include <cstdio>

namespace {

// Window, dialog, static, edit and button styles.
constexpr uint32_t RC_WS_CHILD = 0x40000000, RC_WS_VISIBLE = 0x10000000, RC_WS_POPUP = 0x80000000,
                   RC_WS_CAPTION = 0x00C00000, RC_WS_SYSMENU = 0x00080000, RC_WS_BORDER = 0x00800000,
                   RC_WS_TABSTOP = 0x00010000, RC_WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t RC_DS_SETFONT = 0x40, RC_DS_MODALFRAME = 0x80;
constexpr uint32_t RC_SS_LEFT = 0x0, RC_SS_CENTER = 0x1, RC_SS_BLACKRECT = 0x4, RC_SS_BITMAP = 0xE;
constexpr uint32_t RC_ES_AUTOHSCROLL = 0x80, RC_ES_NUMBER = 0x2000;
constexpr uint32_t RC_BS_PUSHBUTTON = 0x0, RC_BS_DEFPUSHBUTTON = 0x1, RC_BS_NOTIFY = 0x4000, RC_BS_FLAT = 0x8000;

// A wide string literal: ASCII as is (quotes doubled, the tab as \t), the rest as \x escapes.
std::string Quoted(const char* text) {
    std::string out = "L\"";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p) {
        uint32_t c = *p++;
        if (c >= 0x80) {
            // UTF-8: the lead byte tells how many continuation bytes follow.
            const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            c &= more == 3 ? 0x07 : more == 2 ? 0x0F : 0x1F;
            for (int i = 0; i < more && (*p & 0xC0) == 0x80; ++i) c = (c << 6) | (*p++ & 0x3F);
        }
        if (c == '"') {
            out += "\"\"";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\x%04x", static_cast<unsigned>(c & 0xFFFF));
            out += escape;
        }
    }
    return out + "\"";
}

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(v));
    return text;
}

}  // namespace

uint32_t PlDialogStyle(const PlDialogTemplate& t, bool modal) {
    uint32_t style = RC_DS_SETFONT;
    // A dialog over its parent's client area is an owned pop-up placed there (and kept there
    // by the backend), not a child window: a child window of a window that GL draws into is
    // hidden under the GL surface on some systems (Wine among them).
    if (!modal && (t.style & PL_DIALOG_CHILD))
        style |= RC_WS_POPUP | RC_WS_CLIPSIBLINGS;
    else
        style |= RC_WS_POPUP | RC_WS_CAPTION | RC_WS_SYSMENU | RC_DS_MODALFRAME;
    if (t.style & PL_DIALOG_BORDER) style |= RC_WS_BORDER;
    return style;
}

const char* PlControlClass(PlControlKind kind) {
    switch (kind) {
    case PL_CONTROL_EDIT: return "EDIT";
    case PL_CONTROL_BUTTON: return "BUTTON";
    default: return "STATIC";
    }
}

uint32_t PlControlStyle(const PlDialogControl& c) {
    uint32_t style = RC_WS_CHILD | RC_WS_VISIBLE;
    switch (c.kind) {
    case PL_CONTROL_LABEL: style |= (c.style & PL_CONTROL_CENTER) ? RC_SS_CENTER : RC_SS_LEFT; break;
    case PL_CONTROL_RECT: style |= RC_SS_BLACKRECT; break;
    case PL_CONTROL_IMAGE: style |= RC_SS_BITMAP; break;
    case PL_CONTROL_EDIT:
        style |= RC_WS_BORDER | RC_WS_TABSTOP | RC_ES_AUTOHSCROLL;
        if (c.style & PL_CONTROL_NUMBER) style |= RC_ES_NUMBER;
        break;
    case PL_CONTROL_BUTTON:
        style |=
            RC_WS_TABSTOP | RC_BS_NOTIFY | ((c.style & PL_CONTROL_DEFAULT) ? RC_BS_DEFPUSHBUTTON : RC_BS_PUSHBUTTON);
        if (c.style & PL_CONTROL_FLAT) style |= RC_BS_FLAT;
        break;
    }
    return style;
}

std::string PlMenuScript(uint32_t id, const PlMenuItem* items) {
    if (!items) return std::string();
    std::string out = std::to_string(id) + " MENU\nBEGIN\n";
    bool right = false;
    int i = 0;
    for (; i < 4096 && items[i].kind != PL_MENU_END; ++i) {
        right = right || items[i].rightAligned;
        const std::string help = right ? ", HELP" : "";
        if (items[i].kind == PL_MENU_ITEM) {
            out += "    MENUITEM " + Quoted(items[i].text) + ", " + std::to_string(items[i].command) +
                   (items[i].checked ? ", CHECKED" : "") + help + "\n";
            continue;
        }
        if (items[i].kind != PL_MENU_POPUP) return std::string();
        out += "    POPUP " + Quoted(items[i].text) + help + "\n    BEGIN\n";
        for (++i; i < 4096 && items[i].kind == PL_MENU_ITEM; ++i)
            out += "        MENUITEM " + Quoted(items[i].text) + ", " + std::to_string(items[i].command) +
                   (items[i].checked ? ", CHECKED" : "") + "\n";
        if (i >= 4096 || items[i].kind != PL_MENU_END) return std::string();
        out += "    END\n";
    }
    if (i >= 4096) return std::string();
    return out + "END\n";
}

std::string PlAcceleratorScript(uint32_t id, const PlAccelerator* table, int count) {
    std::string out = std::to_string(id) + " ACCELERATORS\nBEGIN\n";
    for (int i = 0; i < count; ++i)
        out += "    " + std::to_string(table[i].virtualKey) + ", " + std::to_string(table[i].command & 0xFFFF) +
               ", VIRTKEY, NOINVERT\n";
    return out + "END\n";
}

std::string PlDialogScript(uint32_t id, const PlDialogTemplate& t) {
    std::string out = std::to_string(id) + " DIALOGEX " + std::to_string(t.x) + ", " + std::to_string(t.y) + ", " +
                      std::to_string(t.w) + ", " + std::to_string(t.h) + "\n";
    out += "STYLE " + Hex(PlDialogStyle(t, false)) + "\n";
    // A caption statement also sets the caption style, which only top-level dialogs have.
    if (!(t.style & PL_DIALOG_CHILD)) out += "CAPTION " + Quoted(t.caption) + "\n";
    out += "FONT 8, \"MS Shell Dlg\", 400, 0, 0\nBEGIN\n";
    for (int i = 0; i < t.controlCount; ++i) {
        const PlDialogControl& c = t.controls[i];
        out += "    CONTROL " + Quoted(c.text) + ", " + std::to_string(c.id) + ", \"" + PlControlClass(c.kind) +
               "\", " + Hex(PlControlStyle(c)) + ", " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
               std::to_string(c.w) + ", " + std::to_string(c.h) + "\n";
    }
    return out + "END\n";
}
