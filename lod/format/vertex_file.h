// The vertex file that both programs read (prefix + "vb.txt"): a count, then six reals
// per vertex (position x, y, z, normal x, y, z), white space free between them.
//
// Contract:
//  - VertexFileRead reads the whole file into a fresh array of V (any record type with
//    float position[3] and float normal[3]; the rest of each record is zero-filled) and
//    widens the bounds, which it first sets to +/-3.4028235e38, by every position.
//    Numbers are checked: the count a decimal integer, the reals finite.
//    Returns 0, or 1 with one of the texts below in `err`:
//      "error reading VB"                     the count or a record cannot be read
//      "VB contains too many vertices"        a count of VERTEX_FILE_LIMIT or more
//      "VB contains a negative vertex count"
//      "out of memory"
//    On failure *vertices holds what was read so far (or null) for the caller to free
//    with std::free, and *count the number of records it holds.
//  - The caller opens and closes the file. The array grows with the records read (from
//    VERTEX_FILE_FIRST_ROOM, doubling, never beyond the count), so a count the file does
//    not back with records costs no memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lod/format/format_io.h"

// Vertex numbers are 16-bit: a file may hold at most 0xFFFF vertices.
constexpr int32_t VERTEX_FILE_LIMIT = 0x10000;
constexpr int32_t VERTEX_FILE_FIRST_ROOM = 64;

int VertexFileReadCount(FILE* file, int32_t* count, FormatError& err);
int VertexFileReadRecord(FILE* file, float position[3], float normal[3], FormatError& err);
void VertexFileStartBounds(float boundsMin[3], float boundsMax[3]);
void VertexFileWidenBounds(const float position[3], float boundsMin[3], float boundsMax[3]);

// Makes room for `needed` records of V (zero-filled), growing by doubling up to `limit`.
template <class V>
bool VertexFileReserve(V** vertices, int32_t* room, int32_t needed, int32_t limit) {
    if (needed <= *room) return true;
    int64_t grown = *room > 0 ? 2 * static_cast<int64_t>(*room) : VERTEX_FILE_FIRST_ROOM;
    if (grown > limit) grown = limit;
    if (grown < needed) grown = needed;
    V* p = static_cast<V*>(std::realloc(*vertices, static_cast<size_t>(grown) * sizeof(V)));
    if (!p) return false;
    std::memset(static_cast<void*>(p + *room), 0, static_cast<size_t>(grown - *room) * sizeof(V));
    *vertices = p;
    *room = static_cast<int32_t>(grown);
    return true;
}

template <class V>
int VertexFileRead(FILE* file, V** vertices, int32_t* count, float boundsMin[3], float boundsMax[3], FormatError& err) {
    *vertices = nullptr;
    *count = 0;
    int32_t n = 0, room = 0;
    if (VertexFileReadCount(file, &n, err) != 0) return 1;
    // An empty file still gets an array, so that a loaded model always has one.
    if (!VertexFileReserve(vertices, &room, 1, n > 0 ? n : 1)) {
        err.set("out of memory");
        return 1;
    }
    VertexFileStartBounds(boundsMin, boundsMax);
    for (int32_t i = 0; i < n; ++i) {
        if (!VertexFileReserve(vertices, &room, i + 1, n)) {
            err.set("out of memory");
            return 1;
        }
        V& v = (*vertices)[i];
        if (VertexFileReadRecord(file, v.position, v.normal, err) != 0) return 1;
        VertexFileWidenBounds(v.position, boundsMin, boundsMax);
        *count = i + 1;
    }
    return 0;
}
