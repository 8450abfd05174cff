// Reading of the discrete-level files: white-space separated words and numbers.
#include "lod/format/dlod_format.h"

#include <cstdlib>

#include "lod/format/format_scan.h"

namespace {

// Room doubles from here: asking for entry 49 gives 96 entries, or 60 when the capacity is 60.
constexpr int32_t FIRST_INDEX_ROOM = 48;

int Fail(FormatError& err, const char* text) {
    err.set("%s", text);
    return 1;
}

// Grows the index array so that `needed` entries fit (never beyond `capacity`).
bool Reserve(uint16_t** indices, int32_t* room, int64_t needed, int32_t capacity) {
    if (needed <= *room) return true;
    // Held in 64 bits, so that doubling cannot overflow close to the 32-bit limit.
    int64_t grown = *room > 0 ? *room : FIRST_INDEX_ROOM;
    while (grown < needed) grown *= 2;
    // The cut still leaves room for `needed`, because DlodReadLevels checks a whole level against
    // the capacity before its triangles are read.
    if (grown > capacity) grown = capacity;
    // When realloc fails the old block stays alive, so *indices keeps its value and the caller can
    // still free it.
    void* p = std::realloc(*indices, static_cast<size_t>(grown) * sizeof(uint16_t));
    if (!p) return false;
    *indices = static_cast<uint16_t*>(p);
    *room = static_cast<int32_t>(grown);
    return true;
}

// The level's triangles, the array growing with what is read (never beyond `capacity`).
int ReadTriangles(FILE* file, int32_t vertexCount, int64_t triangles, int32_t capacity, uint16_t** indices,
                  int32_t* room, int32_t* indexCount, FormatError& err) {
    for (int64_t k = 0; k < 3 * triangles; ++k) {
        int64_t v = 0;
        if (!FormatReadInt(file, &v)) return Fail(err, "error reading DLOD IB");
        if (v < 0 || v >= vertexCount) return Fail(err, "DLOD IB contains a vertex number outside VB");
        if (!Reserve(indices, room, *indexCount + 1, capacity)) return Fail(err, "out of memory");
        (*indices)[(*indexCount)++] = static_cast<uint16_t>(v);
    }
    return 0;
}

}  // namespace

int DlodReadLevels(FILE* file, int32_t vertexCount, DlodLevelList& levels, uint16_t** indices, int32_t* indexCount,
                   FormatError& err) {
    *indexCount = 0;
    int64_t levelCount = 0, capacity = 0;
    // Room starts at 0 and *indices is not cleared here, so it must come in null or as a block
    // that realloc accepts.
    int32_t room = 0;
    if (!FormatReadInt(file, &levelCount) || !FormatReadInt(file, &capacity)) return Fail(err, "error reading DLOD IB");
    if (levelCount < 0 || capacity < 0) return Fail(err, "DLOD IB contains a negative count");
    if (levelCount == 0) return Fail(err, "DLOD IB contains no levels");
    // The index array is 32-bit counted: a larger capacity allows no more than that.
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    // The largest value lets the first level pass the ordering check whatever its size.
    int64_t previousCount = INT64_MAX;
    for (int64_t l = 0; l < levelCount; ++l) {
        int64_t triangles = 0;
        if (!FormatReadKeyword(file, "STEP") || !FormatReadInt(file, &triangles))
            return Fail(err, "error reading DLOD IB");
        if (triangles < 0) return Fail(err, "DLOD IB contains a negative count");
        // Tested before multiplying, since a number saturated at INT64_MAX would overflow in 3 *
        // triangles. With capacity 30, 11 triangles pass here, but their 33 indices fail the next
        // check.
        if (triangles > capacity) return Fail(err, "DLOD IB contains more indices than its header allows");
        const int64_t count = 3 * triangles;
        if (*indexCount + count > capacity) return Fail(err, "DLOD IB contains more indices than its header allows");
        // Equal counts fail too, so an empty level can only be the last one.
        if (count >= previousCount) return Fail(err, "DLOD IB levels are not ordered from finest to coarsest");
        previousCount = count;
        DlodLevel level;
        level.indexCount = static_cast<int32_t>(count);
        // Levels lie back to back: 8 triangles followed by 5 give {24, 0} and {15, 24}.
        level.firstIndex = *indexCount;
        // Inserting after the tail keeps the list in file order.
        levels.cursor = levels.tail;
        if (levels.insertAfterCursor(level) != 0) return Fail(err, "out of memory");
        if (ReadTriangles(file, vertexCount, triangles, static_cast<int32_t>(capacity), indices, &room, indexCount,
                          err) != 0)
            return 1;
    }
    return 0;
}

int DlodReadHistory(FILE* file, int32_t vertexCount, CollapseList& history, FormatError& err) {
    int64_t unused[2];
    if (!FormatReadInt(file, &unused[0]) || !FormatReadInt(file, &unused[1]))
        return Fail(err, "error reading simplification history");
    for (;;) {
        // Asked before each step, the one place where the file may end; an end inside a step fails
        // below as an unreadable step.
        const FormatEnd end = FormatAtEnd(file);
        if (end == FORMAT_END) return 0;
        if (end == FORMAT_READ_ERROR) return Fail(err, "error reading simplification history");
        int64_t zero = -1, removed = 0, kept = 0;
        if (!FormatReadKeyword(file, "STEP") || !FormatReadInt(file, &zero) || zero != 0 ||
            !FormatReadInt(file, &removed) || !FormatReadInt(file, &kept))
            return Fail(err, "error reading simplification history");
        // Compared as 64-bit values, so that a huge number cannot wrap into the valid range when
        // it is narrowed.
        if (removed < 0 || removed >= vertexCount || kept < 0 || kept >= vertexCount)
            return Fail(err, "simplification history contains a vertex number outside VB");
        CollapseRecord record;
        record.removedVertex = static_cast<int32_t>(removed);
        record.keptVertex = static_cast<int32_t>(kept);
        history.cursor = history.tail;
        if (history.insertAfterCursor(record) != 0) return Fail(err, "out of memory");
    }
}
