// The three sliding-window files read and laid out as the programs draw them: the
// vertex file, both sequence files, and the frames placed one after another in one
// 16-bit index array with their window records.
//
// Contract:
//  - SwpmReadFiles reads prefix + "vb.txt", prefix + "s.txt" and prefix + "e.txt"
//    (prefix may be null) through `open`, orders every step on `cache`, and fills the
//    target: the vertex array and count, the bounds, the index array and count, and
//    the records appended to `records` (finest first, `index` numbered from 0). Arrays
//    are malloc'ed and belong to the caller, also after a failure (whatever was made by
//    then). Returns 0, or 1 with the reason in `err`: the vertex file's texts
//    (lod/format/vertex_file.h) or "unable to open VB", the sequence files' texts
//    (lod/format/swpm_format.h), "sequences do not match" when the files hold different
//    numbers of frames or a frame different numbers of steps, "collapse vertex out of
//    range in \"<s path>\"", "sequences hold too many indices", "out of memory".
//    "e.txt" is not opened when "s.txt" failed.
//  - SwpmLayoutFrames is the last phase on its own: frame f of both lists at the
//    running offset (its "s.txt" indices, then its "e.txt" indices, each truncated to
//    16 bits), its first record, then one record per step. It frees the frames' index
//    arrays as it goes.
#pragma once

#include <cstdint>

#include "lod/format/format_io.h"
#include "lod/format/swpm_format.h"
#include "lod/format/swpm_order.h"

struct SwpmFileTarget {
    WindowRecordList& records;
    MeshVertex*& vertices;
    int32_t& vertexCount;
    uint16_t*& indices;
    int32_t& indexCount;
    float* boundsMin;  // three floats
    float* boundsMax;  // three floats
};

int SwpmReadFiles(const char* prefix, FormatOpenFn open, void* context, SwpmVertexCache& cache,
                  const SwpmFileTarget& target, FormatError& err);

int SwpmLayoutFrames(SequenceFrameList& sFrames, SequenceFrameList& eFrames, const char* sPath,
                     const SwpmFileTarget& target, FormatError& err);
