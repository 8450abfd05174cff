// Reading of the discrete-level files: white-space separated words and numbers.
#include "lod/format/dlod_format.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kTokenSize = 32;  // longer than any number or word of the files
constexpr int32_t kInitialIndexRoom = 3 * 1024;

bool IsSpace(int c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\v' || c == '\f'; }

// Skips white space and reads the next word; false at the end of the file, on a read
// error, or for a word too long to be a number or keyword (never one of the files').
bool ReadToken(FILE* file, char (&token)[kTokenSize]) {
    int c = std::getc(file);
    while (c != EOF && IsSpace(c)) c = std::getc(file);
    int n = 0;
    for (; c != EOF && !IsSpace(c); c = std::getc(file)) {
        if (n == kTokenSize - 1) return false;
        token[n++] = static_cast<char>(c);
    }
    token[n] = '\0';
    return n > 0;
}

// A decimal number in the range of int32_t, with an optional sign, and nothing else.
bool ReadInt(FILE* file, int32_t* value) {
    char token[kTokenSize];
    if (!ReadToken(file, token)) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(token, &end, 10);
    if (end == token || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool ReadWord(FILE* file, const char* word) {
    char token[kTokenSize];
    return ReadToken(file, token) && std::strcmp(token, word) == 0;
}

// Whether only white space is left.
bool AtEnd(FILE* file) {
    int c = std::getc(file);
    while (c != EOF && IsSpace(c)) c = std::getc(file);
    if (c == EOF) return true;
    std::ungetc(c, file);
    return false;
}

int Fail(FormatError& err, const char* text) {
    err.set("%s", text);
    return 1;
}

// Grows the index array so that `needed` entries fit (never beyond `capacity`).
bool Reserve(uint16_t** indices, int32_t* room, int64_t needed, int32_t capacity) {
    if (needed <= *room) return true;
    int64_t grown = *room > 0 ? *room : kInitialIndexRoom;
    while (grown < needed) grown *= 2;
    if (grown > capacity) grown = capacity;
    void* p = std::realloc(*indices, static_cast<size_t>(grown) * sizeof(uint16_t));
    if (!p) return false;
    *indices = static_cast<uint16_t*>(p);
    *room = static_cast<int32_t>(grown);
    return true;
}

int ReadTriangles(FILE* file, int32_t vertexCount, int32_t triangles, uint16_t* indices, int32_t* indexCount,
                  FormatError& err) {
    for (int64_t k = 0; k < 3 * static_cast<int64_t>(triangles); ++k) {
        int32_t v = 0;
        if (!ReadInt(file, &v)) return Fail(err, "error reading DLOD IB");
        if (v < 0 || v >= vertexCount) return Fail(err, "DLOD IB contains a vertex number outside VB");
        indices[(*indexCount)++] = static_cast<uint16_t>(v);
    }
    return 0;
}

}  // namespace

int DlodReadLevels(FILE* file, int32_t vertexCount, DlodLevelList& levels, uint16_t** indices, int32_t* indexCount,
                   FormatError& err) {
    *indexCount = 0;
    int32_t levelCount = 0, capacity = 0, room = 0;
    if (!ReadInt(file, &levelCount) || !ReadInt(file, &capacity)) return Fail(err, "error reading DLOD IB");
    if (levelCount < 0 || capacity < 0) return Fail(err, "DLOD IB contains a negative count");
    if (levelCount == 0) return Fail(err, "DLOD IB contains no levels");
    int64_t previousCount = INT64_MAX;
    for (int32_t l = 0; l < levelCount; ++l) {
        int32_t triangles = 0;
        if (!ReadWord(file, "STEP") || !ReadInt(file, &triangles)) return Fail(err, "error reading DLOD IB");
        if (triangles < 0) return Fail(err, "DLOD IB contains a negative count");
        const int64_t count = 3 * static_cast<int64_t>(triangles);
        if (*indexCount + count > capacity) return Fail(err, "DLOD IB contains more indices than its header allows");
        if (count >= previousCount) return Fail(err, "DLOD IB levels are not ordered from finest to coarsest");
        previousCount = count;
        if (!Reserve(indices, &room, *indexCount + count, capacity)) return Fail(err, "out of memory");
        DlodLevel level;
        level.indexCount = static_cast<int32_t>(count);
        level.firstIndex = *indexCount;
        levels.cursor = levels.tail;
        if (levels.insertAfterCursor(level) != 0) return Fail(err, "out of memory");
        if (ReadTriangles(file, vertexCount, triangles, *indices, indexCount, err) != 0) return 1;
    }
    return 0;
}

int DlodReadHistory(FILE* file, int32_t vertexCount, CollapseList& history, FormatError& err) {
    int32_t unused[2];
    if (!ReadInt(file, &unused[0]) || !ReadInt(file, &unused[1]))
        return Fail(err, "error reading simplification history");
    while (!AtEnd(file)) {
        int32_t zero = -1;
        CollapseRecord record;
        if (!ReadWord(file, "STEP") || !ReadInt(file, &zero) || zero != 0 || !ReadInt(file, &record.removedVertex) ||
            !ReadInt(file, &record.keptVertex))
            return Fail(err, "error reading simplification history");
        if (record.removedVertex < 0 || record.removedVertex >= vertexCount || record.keptVertex < 0 ||
            record.keptVertex >= vertexCount)
            return Fail(err, "simplification history contains a vertex number outside VB");
        history.cursor = history.tail;
        if (history.insertAfterCursor(record) != 0) return Fail(err, "out of memory");
    }
    return 0;
}
