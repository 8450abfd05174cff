// Checks the benchmark makes at start-up before it touches the driver.
//
// CheckDriverVendor: a GL_VENDOR string whose first 16 characters are "ATI Technologies"
// asks the user, in a modal Yes/No warning box owned by `owner`, whether to go on (that
// driver's draw calls are known to be slow). Returns 0 to go on; 1 after any answer but
// Yes, with the application error text "ATI hardware detected". A null vendor, "ATI"
// alone or any other vendor goes on without asking.
#pragma once

#include "platform/window.h"

int CheckDriverVendor(const char* vendor, PlWindow owner);
