// lodrcgen: writes the programs' resource script (menu 101, accelerators 102, dialogs 103
// and 104) from the tables that the programs use, to the named file or to standard output.
// The Windows build compiles the script that this writes (resources/lodbench.rc); a test
// of the Linux build checks that the file is what the tables give.
#include "panel/panel.h"
#include "panel/value_dialog.h"
#include "platform/resource_script.h"
#include "resources/resources.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "ERROR: usage: lodrcgen [output.rc]\n");
        return 2;
    }
    int count = 0;
    const PlAccelerator* accelerators = ResourcesAccelerators(IDR_ACCELERATORS, &count);
    const std::string menu = PlMenuScript(IDR_MAIN_MENU, ResourcesMenu(IDR_MAIN_MENU));
    if (menu.empty()) {
        std::fprintf(stderr, "ERROR: menu %u is malformed\n", static_cast<unsigned>(IDR_MAIN_MENU));
        return 1;
    }
    std::string script =
        "// The programs' resources, written by lodrcgen from the tables in resources/ and panel/.\n"
        "// Do not edit: run lodrcgen resources/lodbench.rc after changing a table.\n\n";
    script += menu + "\n";
    script += PlAcceleratorScript(IDR_ACCELERATORS, accelerators, count) + "\n";
    script += PlDialogScript(IDD_PANEL, PANEL_DIALOG) + "\n";
    script += PlDialogScript(IDD_VALUE, VALUE_DIALOG);

    std::FILE* out = argc == 2 ? std::fopen(argv[1], "wb") : stdout;
    if (!out) {
        std::fprintf(stderr, "ERROR: %s <- cannot write: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const bool written = std::fwrite(script.data(), 1, script.size(), out) == script.size();
    const bool closed = argc == 2 ? std::fclose(out) == 0 : std::fflush(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "ERROR: %s <- cannot write the script\n", argc == 2 ? argv[1] : "standard output");
        return 1;
    }
    return 0;
}
