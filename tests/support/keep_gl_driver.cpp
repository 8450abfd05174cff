// Keeps the software GL driver loaded for the whole test process.
//
// Every test opens and closes its own GL context; closing the last one unloads
// the driver, and the leak checker at exit can then no longer name the library
// that made the driver's own allocations, so the GL suppressions in
// tests/lsan.supp stop matching. Pinning the driver keeps its frames
// symbolised. Harmless where the file does not exist.
#include <dlfcn.h>

namespace {

__attribute__((constructor)) void PinGlDriver() {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
}

}  // namespace
