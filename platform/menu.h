// The menu bar of a toolkit window, built from a table of items.
//
// Contract:
//  - The table is a flat list in resource order: a PL_MENU_POPUP opens a pop-up whose entries
//    follow up to its PL_MENU_END; PL_MENU_ITEMs are commands; one more PL_MENU_END closes the
//    bar. Item texts mark their mnemonic with "&" (Alt and the letter opens a bar pop-up or runs
//    a bar item; inside an open pop-up the letter alone picks the item) and may carry the
//    accelerator's text after a tab ("&Wireframe\tW"), which is shown beside the item. The key
//    itself is not bound by the menu: accelerators are translated by PlTranslateAccelerator.
//  - A bar entry flagged rightAligned, and every bar entry after it, sits at the right end.
//  - PlSetMenu replaces the window's menu (null removes it). The bar takes a band at the top
//    of the window; the render area below shrinks by as much and WM_SIZE reports its new size.
//    It fails (1, with the reason in PlMenuGetError) for a window without a toolkit part or a
//    malformed table, and leaves the previous menu in place then. The table is copied.
//  - Picking an item posts WM_COMMAND to the window, wParam = the command (high word 0),
//    lParam = 0. Pop-up items show a check box; its mark changes only through PlCheckMenuItem
//    (picking an item does not toggle it).
//  - Building a menu allocates; picking and checking do not.
#pragma once

#include "platform/window.h"

#include <cstdint>

enum PlMenuKind : uint8_t { PL_MENU_POPUP, PL_MENU_ITEM, PL_MENU_END };

struct PlMenuItem {
    PlMenuKind kind;
    uint32_t command;   // items only
    const char* text;   // pop-ups and items
    bool checked;       // items: the check mark at start
    bool rightAligned;  // bar entries: this one and the rest go to the right end
};

int PlSetMenu(PlWindow window, const PlMenuItem* items);
// Sets or clears the mark of every item with the command. Returns the previous mark of the
// first such item (0 or 1), or -1 when the window's menu has no such item.
int PlCheckMenuItem(PlWindow window, uint32_t command, bool checked);
bool PlIsMenuItemChecked(PlWindow window, uint32_t command);
// Greys (enabled false) or restores every item with the command: a greyed item cannot be
// picked. Returns the number of such items.
int PlEnableMenuItem(PlWindow window, uint32_t command, bool enabled);
bool PlIsMenuItemEnabled(PlWindow window, uint32_t command);
// Replaces the text of every item with the command (the same form as the table's texts);
// allocates. Returns the number of such items.
int PlSetMenuItemText(PlWindow window, uint32_t command, const char* text);
// The band the window's menu takes at the top, in pixels (0 without a menu).
int PlMenuBarHeight(PlWindow window);

const char* PlMenuGetError();
