// The vertex file that both programs read (prefix + "vb.txt"): a count, then six reals
// per vertex (position x, y, z, normal x, y, z), white space free between them.
//
// Contract:
//  - VertexFileRead reads the whole file into a fresh array of V (any record type with
//    float position[3] and float normal[3]; the rest of each record is zero-filled) and
//    widens the bounds, which it first sets to +/-3.4028235e38, by every position.
//    Returns 0, or 1 with one of the texts below in `err`:
//      "error reading VB"                     the count or a record cannot be read
//      "VB contains too many vertices"        a count of VERTEX_FILE_LIMIT or more
//      "VB contains a negative vertex count"
//      "out of memory"
//    On failure *vertices holds what was read so far (or null) for the caller to free
//    with std::free, and *count the number of records it holds.
//  - The caller opens and closes the file; one allocation per call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lod/format/format_io.h"

// Vertex numbers are 16-bit: a file may hold at most 0xFFFF vertices.
constexpr int32_t VERTEX_FILE_LIMIT = 0x10000;

int VertexFileReadCount(FILE* file, int32_t* count, FormatError& err);
int VertexFileReadRecord(FILE* file, float position[3], float normal[3], FormatError& err);
void VertexFileStartBounds(float boundsMin[3], float boundsMax[3]);
void VertexFileWidenBounds(const float position[3], float boundsMin[3], float boundsMax[3]);

template <class V>
int VertexFileRead(FILE* file, V** vertices, int32_t* count, float boundsMin[3], float boundsMax[3], FormatError& err) {
    *vertices = nullptr;
    *count = 0;
    int32_t n = 0;
    if (VertexFileReadCount(file, &n, err) != 0) return 1;
    V* array = static_cast<V*>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(V)));
    if (!array) {
        err.set("out of memory");
        return 1;
    }
    *vertices = array;
    *count = n;
    VertexFileStartBounds(boundsMin, boundsMax);
    for (int32_t i = 0; i < n; ++i) {
        if (VertexFileReadRecord(file, array[i].position, array[i].normal, err) != 0) return 1;
        VertexFileWidenBounds(array[i].position, boundsMin, boundsMax);
    }
    return 0;
}
