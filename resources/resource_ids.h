// Identifiers of the programs' resources and the command numbers of the main menu.
// The command numbers are also what recorded demos carry ("WMSG 273 40008 0").
#pragma once

#include <cstdint>

enum : uint32_t {
    IDR_MAIN_MENU = 101,
    IDR_ACCELERATORS = 102,
    IDD_PANEL = 103,
    IDD_VALUE = 104,
};

enum : uint32_t {
    ID_RENDER_GEOMORPHING = 40007,
    ID_RENDER_WIREFRAME = 40008,
    ID_RENDER_LIGHT = 40009,
    ID_RENDER_UI = 40010,
    ID_DEMO_RECORD = 40011,
    ID_DEMO_PLAY = 40012,
    ID_OBJECTS = 40014,
    ID_RENDER_CULL = 40015,
    ID_CAMERA_HOME = 40016,
    ID_RENDER_BATCHED = 40017,
};
