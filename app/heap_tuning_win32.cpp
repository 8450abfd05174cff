#include "app/heap_tuning.h"

#include <windows.h>

namespace {

constexpr ULONG LOW_FRAGMENTATION_HEAP = 2;  // HeapCompatibilityInformation's value

}  // namespace

// The C library allocates from the process heap. The low-fragmentation front end keeps the
// many small blocks that the GL driver allocates and frees on every draw in buckets of their
// own size instead of splitting and merging free blocks; it is the system's default on most
// versions, and asking for it again is harmless.
int AppTuneHeap() {
    ULONG mode = LOW_FRAGMENTATION_HEAP;
    const BOOL set = HeapSetInformation(GetProcessHeap(), HeapCompatibilityInformation, &mode, sizeof mode);
    return set ? 0 : 1;
}
