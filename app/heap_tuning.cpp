#include "app/heap_tuning.h"

#include <malloc.h>

namespace {

constexpr int TRIM_THRESHOLD = 512 << 20;  // free heap top kept before it is given back
constexpr int TOP_PAD = 64 << 20;          // extra taken on each growth of the heap
constexpr int MMAP_THRESHOLD = 32 << 20;   // the allocator's largest accepted value on 64-bit

}  // namespace

int AppTuneHeap() {
    int failures = 0;
    // mallopt returns 1 on success.
    failures += mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD) != 1;
    failures += mallopt(M_TOP_PAD, TOP_PAD) != 1;
    failures += mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD) != 1;
    return failures;
}
