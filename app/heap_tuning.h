// The allocator setting of both programs.
//
// Contract:
//  - AppTuneHeap asks the C library's allocator to keep the memory it has: no trimming of
//    the heap top below a large threshold, a large pad on each growth, and large blocks
//    served from the heap rather than by separate mappings. The GL driver allocates and
//    frees many small blocks on every draw; without this the allocator gives the heap
//    back to the kernel and takes it again many times a second. Call it once at program
//    start, before the GL driver is loaded. Returns 0 when every setting was taken,
//    non-zero otherwise (the allocator then keeps its defaults for the rest). Allocates
//    nothing.
#pragma once

int AppTuneHeap();
