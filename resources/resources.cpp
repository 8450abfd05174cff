#include "resources/resources.h"

#include "platform/messages.h"

const PlMenuItem RESOURCE_MAIN_MENU[] = {
    {PL_MENU_POPUP, 0, "&Render", false, false},
    {PL_MENU_ITEM, ID_RENDER_WIREFRAME, "&Wireframe\tW", false, false},
    {PL_MENU_ITEM, ID_RENDER_GEOMORPHING, "&Geomorphing\tG", true, false},
    {PL_MENU_ITEM, ID_RENDER_LIGHT, "&Light\tL", true, false},
    {PL_MENU_ITEM, ID_RENDER_UI, "UI\tU", false, false},
    {PL_MENU_ITEM, ID_RENDER_CULL, "Cull off-screen tanks", false, false},
    {PL_MENU_ITEM, ID_RENDER_BATCHED, "&Batched draws\tB", false, false},
    {PL_MENU_END, 0, nullptr, false, false},
    {PL_MENU_ITEM, ID_OBJECTS, "&Objects", false, false},
    {PL_MENU_ITEM, ID_CAMERA_HOME, "&Home", false, false},
    {PL_MENU_POPUP, 0, "&Demo", false, true},
    {PL_MENU_ITEM, ID_DEMO_RECORD, "&Record\tR", false, false},
    {PL_MENU_ITEM, ID_DEMO_PLAY, "&Play\tP", false, false},
    {PL_MENU_END, 0, nullptr, false, false},
    {PL_MENU_END, 0, nullptr, false, false},
};

// Letter keys and Home, without modifiers.
const PlAccelerator RESOURCE_ACCELERATORS[] = {
    {'G', ID_RENDER_GEOMORPHING}, {'L', ID_RENDER_LIGHT},     {'P', ID_DEMO_PLAY},       {'R', ID_DEMO_RECORD},
    {'U', ID_RENDER_UI},          {'W', ID_RENDER_WIREFRAME}, {VK_HOME, ID_CAMERA_HOME}, {'B', ID_RENDER_BATCHED},
};
const int RESOURCE_ACCELERATOR_COUNT = static_cast<int>(sizeof RESOURCE_ACCELERATORS / sizeof RESOURCE_ACCELERATORS[0]);

const PlMenuItem* ResourcesMenu(uint32_t id) { return id == IDR_MAIN_MENU ? RESOURCE_MAIN_MENU : nullptr; }

// count may be null; when given it is written for an unknown id too, as 0.
const PlAccelerator* ResourcesAccelerators(uint32_t id, int* count) {
    const bool known = id == IDR_ACCELERATORS;
    if (count) *count = known ? RESOURCE_ACCELERATOR_COUNT : 0;
    return known ? RESOURCE_ACCELERATORS : nullptr;
}
