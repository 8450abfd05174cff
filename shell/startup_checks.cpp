/*
 * Lets the user stop at start-up when the driver's vendor string names a slow one.
 */
#include "shell/startup_checks.h"

#include "platform/dialogs.h"
#include "shell/app.h"

#include <cstring>

namespace {

const char* const DRIVER_WARNING =
    "This program requires fast DIP procedure. It appears that DIP is very slow on ATI OpenGL ICD. "
    "Please use NVIDIA hardware to run this demo. Do you want to continue?";

}  // namespace

int CheckDriverVendor(const char* vendor, PlWindow owner) {
    // The null test must come before strncmp. Comparing 16 characters leaves out the terminator,
    // so "ATI Technologies Inc." matches too.
    if (!vendor || std::strncmp(vendor, "ATI Technologies", 16) != 0) return 0;
    if (PlMessageBox(owner, DRIVER_WARNING, "Performance warning.", PL_MB_YESNO | PL_MB_ICONWARNING) == PL_IDYES)
        return 0;
    SetErrorText("ATI hardware detected");
    return 1;
}
