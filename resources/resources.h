// The window-level resources shared by both programs, as data: menu 101 and accelerator
// table 102.
//
// Contract: the tables are constant and live for the whole run; the look-ups allocate
// nothing and give null (count 0) for an identifier that names no such resource.
#pragma once

#include "platform/accelerator.h"
#include "platform/menu.h"
#include "resources/resource_ids.h"

extern const PlMenuItem RESOURCE_MAIN_MENU[];
extern const PlAccelerator RESOURCE_ACCELERATORS[];
extern const int RESOURCE_ACCELERATOR_COUNT;

const PlMenuItem* ResourcesMenu(uint32_t id);
const PlAccelerator* ResourcesAccelerators(uint32_t id, int* count);
