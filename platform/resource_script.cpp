// Resource scripts from the tables. The style numbers are the system's, written out here so
// that the Linux build, which writes the script, needs no Windows header.
#include "platform/resource_script.h"

#include <cstdio>

namespace {

// Window, dialog, static, edit and button styles.
constexpr uint32_t WS_CHILD_ = 0x40000000, WS_VISIBLE_ = 0x10000000, WS_POPUP_ = 0x80000000, WS_CAPTION_ = 0x00C00000,
                   WS_SYSMENU_ = 0x00080000, WS_BORDER_ = 0x00800000, WS_TABSTOP_ = 0x00010000,
                   WS_CLIPSIBLINGS_ = 0x04000000;
constexpr uint32_t DS_SETFONT_ = 0x40, DS_MODALFRAME_ = 0x80, DS_CONTROL_ = 0x400;
constexpr uint32_t SS_LEFT_ = 0x0, SS_CENTER_ = 0x1, SS_BLACKRECT_ = 0x4, SS_BITMAP_ = 0xE;
constexpr uint32_t ES_AUTOHSCROLL_ = 0x80, ES_NUMBER_ = 0x2000;
constexpr uint32_t BS_PUSHBUTTON_ = 0x0, BS_DEFPUSHBUTTON_ = 0x1, BS_NOTIFY_ = 0x4000, BS_FLAT_ = 0x8000;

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
    uint32_t style = DS_SETFONT_;
    if (!modal && (t.style & PL_DIALOG_CHILD))
        style |= WS_CHILD_ | DS_CONTROL_ | WS_CLIPSIBLINGS_;
    else
        style |= WS_POPUP_ | WS_CAPTION_ | WS_SYSMENU_ | DS_MODALFRAME_;
    if (t.style & PL_DIALOG_BORDER) style |= WS_BORDER_;
    return style;
}

const char* PlControlClass(PlControlKind kind) {
    switch (kind) {
    case PL_CONTROL_EDIT: return "Edit";
    case PL_CONTROL_BUTTON: return "Button";
    default: return "Static";
    }
}

uint32_t PlControlStyle(const PlDialogControl& c) {
    uint32_t style = WS_CHILD_ | WS_VISIBLE_;
    switch (c.kind) {
    case PL_CONTROL_LABEL: style |= (c.style & PL_CONTROL_CENTER) ? SS_CENTER_ : SS_LEFT_; break;
    case PL_CONTROL_RECT: style |= SS_BLACKRECT_; break;
    case PL_CONTROL_IMAGE: style |= SS_BITMAP_; break;
    case PL_CONTROL_EDIT:
        style |= WS_BORDER_ | WS_TABSTOP_ | ES_AUTOHSCROLL_;
        if (c.style & PL_CONTROL_NUMBER) style |= ES_NUMBER_;
        break;
    case PL_CONTROL_BUTTON:
        style |= WS_TABSTOP_ | BS_NOTIFY_ | ((c.style & PL_CONTROL_DEFAULT) ? BS_DEFPUSHBUTTON_ : BS_PUSHBUTTON_);
        if (c.style & PL_CONTROL_FLAT) style |= BS_FLAT_;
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
