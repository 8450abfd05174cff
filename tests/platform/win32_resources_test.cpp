// The resource script compiled into a Windows program holds exactly the tables of the Linux
// build: the backend finds menu 101, accelerators 102 and dialogs 103 and 104 by their
// contents, and each one under its own identifier.
#include "panel/panel.h"
#include "panel/value_dialog.h"
#include "platform/win32_internal.h"
#include "resources/resources.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Win32Resources, MenuAndAcceleratorsAreTheTables) {
    HMENU menu = PlMenuFromResources(RESOURCE_MAIN_MENU);
    ASSERT_NE(menu, nullptr) << "no menu resource holds the main menu's table";
    HMENU byId = LoadMenuW(PlInstance(), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    ASSERT_NE(byId, nullptr);
    // The one found is menu 101: same bar entries, same pop-up contents.
    ASSERT_EQ(GetMenuItemCount(menu), GetMenuItemCount(byId));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 0), 0), GetMenuItemID(GetSubMenu(byId, 0), 0));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(byId, 0), 0), static_cast<UINT>(ID_RENDER_WIREFRAME));
    DestroyMenu(menu);
    DestroyMenu(byId);

    HACCEL accelerators = PlAcceleratorsFromResources(RESOURCE_ACCELERATORS, RESOURCE_ACCELERATOR_COUNT);
    ASSERT_NE(accelerators, nullptr) << "no accelerator resource holds the table";
    // The one found is table 102.
    HACCEL table102 = LoadAcceleratorsW(PlInstance(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ASSERT_NE(table102, nullptr);
    ACCEL found[16] = {}, expected[16] = {};
    ASSERT_EQ(CopyAcceleratorTableW(accelerators, found, 16), RESOURCE_ACCELERATOR_COUNT);
    ASSERT_EQ(CopyAcceleratorTableW(table102, expected, 16), RESOURCE_ACCELERATOR_COUNT);
    for (int i = 0; i < RESOURCE_ACCELERATOR_COUNT; ++i) {
        EXPECT_EQ(found[i].key, expected[i].key);
        EXPECT_EQ(found[i].cmd, expected[i].cmd);
    }

    // A table that differs in one key is not taken for the resource.
    PlAccelerator changed[16];
    std::memcpy(changed, RESOURCE_ACCELERATORS, sizeof(PlAccelerator) * RESOURCE_ACCELERATOR_COUNT);
    changed[0].virtualKey = 'Q';
    EXPECT_EQ(PlAcceleratorsFromResources(changed, RESOURCE_ACCELERATOR_COUNT), nullptr);
}

TEST(Win32Resources, DialogsAreTheTemplates) {
    struct Case {
        const char* what;
        const PlDialogTemplate& dialogTemplate;
        bool modal;
        uint32_t id;
    };
    const Case cases[] = {
        {"the panel", PANEL_DIALOG, false, IDD_PANEL},
        {"the value dialog", VALUE_DIALOG, true, IDD_VALUE},
    };
    for (const Case& c : cases) {
        const void* found = PlDialogFromResources(c.dialogTemplate, c.modal);
        ASSERT_NE(found, nullptr) << c.what << ": no dialog resource is its template";
        HRSRC info = FindResourceW(PlInstance(), MAKEINTRESOURCEW(c.id), reinterpret_cast<LPCWSTR>(RT_DIALOG));
        ASSERT_NE(info, nullptr) << c.what;
        EXPECT_EQ(found, LockResource(LoadResource(PlInstance(), info))) << c.what << " is not dialog " << c.id;
    }
    // A template with one control moved is not taken for the resource.
    PlDialogControl controls[8];
    ASSERT_LE(VALUE_DIALOG.controlCount, 8);
    std::memcpy(controls, VALUE_DIALOG.controls, sizeof(PlDialogControl) * VALUE_DIALOG.controlCount);
    controls[0].x += 1;
    PlDialogTemplate moved = VALUE_DIALOG;
    moved.controls = controls;
    EXPECT_EQ(PlDialogFromResources(moved, true), nullptr);
}
