// Reading of one sliding-window sequence file into frames of ordered steps.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "lod/format/swpm_format.h"
#include "lod/format/swpm_order.h"

namespace {

constexpr int32_t FIRST_FRAME_ROOM = 48;

bool IsSeparator(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '/'; }

// Splits `line` in place; returns the number of tokens (at most SWPM_MAX_TOKENS).
int Tokenise(char* line, char** tokens) {
    int count = 0;
    char* p = line;
    while (*p && count < SWPM_MAX_TOKENS) {
        while (*p && IsSeparator(*p)) ++p;
        if (!*p) break;
        tokens[count++] = p;
        while (*p && !IsSeparator(*p)) ++p;
        if (*p) *p++ = '\0';
    }
    return count;
}

// atoi: leading white space, an optional sign, then decimal digits up to the
// first other character; no digits reads as 0. Out-of-range values saturate.
int32_t ReadNumber(const char* s) {
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    int64_t value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (value <= INT64_C(0x100000000)) value = value * 10 + (*s - '0');
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The state of one file being read: L and T of the grammar, the current frame and
// step, and the step buffer.
struct SequenceReader {
    const char* path;
    int32_t vertexCount;
    SwpmVertexCache& cache;
    SequenceFrameList& frames;
    FormatError& err;

    char* tokens[SWPM_MAX_TOKENS] = {};
    int tokenCount = 0;
    int32_t stepBuffer[SWPM_STEP_BUFFER_SIZE] = {};
    int stepCount = 0;         // indices in the step buffer
    int32_t linesLeft = 0;     // L: body lines left in the current frame
    int32_t trianglesDue = 0;  // T: triangle lines still due for the current step
    SequenceFrame* frame = nullptr;
    SequenceStep* step = nullptr;
    int lineNumber = 0;  // physical line, for messages (an overlong line is read in pieces)

    int fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int readLine(char* line);
    int triangleLine();
    int headerLine();
    int stepLine();
    int trashLine();
    int appendIndex(int32_t v);
    int appendStep(int32_t count, int32_t from, int32_t to);
    int processStep();
};

int SequenceReader::fail(const char* format, ...) {
    char what[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(what, sizeof what, format, args);
    va_end(args);
    err.set("%s in \"%s\" at line %d", what, path, lineNumber);
    return 1;
}

int SequenceReader::readLine(char* line) {
    tokenCount = Tokenise(line, tokens);
    if (trianglesDue > 0) return triangleLine();
    if (linesLeft == 0) return headerLine();
    const char* keyword = tokenCount > 0 ? tokens[0] : "";
    int result = 0;
    if (std::strcmp(keyword, "STEP") == 0) {
        result = stepLine();
    } else if (std::strcmp(keyword, "TRASH") == 0) {
        result = trashLine();
    } else if (std::strcmp(keyword, "FRAME_END") == 0) {
        linesLeft = 1;
    }
    --linesLeft;
    return result;
}

int SequenceReader::appendIndex(int32_t v) {
    if (v < 0 || v >= vertexCount) return fail("vertex index out of range");
    stepBuffer[stepCount++] = v;
    return 0;
}

int SequenceReader::triangleLine() {
    if (tokenCount < 3) return fail("triangle line without three vertex indices");
    for (int k = 0; k < 3; ++k) {
        if (appendIndex(ReadNumber(tokens[k])) != 0) return 1;
    }
    if (--trianglesDue == 0) return processStep();
    return 0;
}

// Frame header: L and K.
int SequenceReader::headerLine() {
    if (tokenCount < 2) return fail("frame header without two numbers");
    const int32_t l = ReadNumber(tokens[0]);
    const int32_t k = ReadNumber(tokens[1]);
    if (l < 0 || k < 0) return fail("negative count");
    SequenceFrame fresh;
    const int64_t capacity = static_cast<int64_t>(k) * SWPM_FRAME_INDICES_PER_K;
    fresh.frameIndexCapacity = capacity > INT32_MAX ? INT32_MAX : static_cast<int32_t>(capacity);
    if (frames.insertAfterCursor(fresh) != 0) return fail("out of memory");
    frame = &frames.cursor.node->payload;
    step = nullptr;
    linesLeft = l;
    return 0;
}

int SequenceReader::appendStep(int32_t count, int32_t from, int32_t to) {
    SequenceStep fresh;
    fresh.count = count;
    fresh.collapseFrom = from;
    fresh.collapseTo = to;
    if (frame->steps.insertAfterCursor(fresh) != 0) return fail("out of memory");
    step = &frame->steps.cursor.node->payload;
    stepCount = 0;
    return 0;
}

int SequenceReader::stepLine() {
    if (tokenCount < 2) return fail("step line without a triangle count");
    const int32_t t = ReadNumber(tokens[1]);
    if (t < 0) return fail("negative count");
    if (t > SWPM_MAX_STEP_TRIANGLES) return fail("step holds more than %d triangles", SWPM_MAX_STEP_TRIANGLES);
    // Exactly four tokens name a collapse; any other count means none.
    const bool collapse = tokenCount == 4;
    if (appendStep(0, collapse ? ReadNumber(tokens[2]) : -1, collapse ? ReadNumber(tokens[3]) : -1) != 0) return 1;
    trianglesDue = t;
    return 0;
}

int SequenceReader::trashLine() {
    if (tokenCount < 4) return fail("trash line without three vertex indices");
    if (appendStep(3, -1, -1) != 0) return 1;
    for (int k = 1; k <= 3; ++k) {
        if (appendIndex(ReadNumber(tokens[k])) != 0) return 1;
    }
    return processStep();
}

// Orders the buffered step and moves it into the current frame.
int SequenceReader::processStep() {
    SwpmOrderStep(cache, stepBuffer, stepCount);
    const int64_t needed = static_cast<int64_t>(frame->frameIndexCount) + stepCount;
    if (needed > frame->frameIndexCapacity) return fail("frame holds more indices than its header allows");
    if (needed > frame->frameIndexRoom) {
        int64_t room = frame->frameIndexRoom > 0 ? 2 * static_cast<int64_t>(frame->frameIndexRoom) : FIRST_FRAME_ROOM;
        while (room < needed) room *= 2;
        if (room > frame->frameIndexCapacity) room = frame->frameIndexCapacity;
        void* grown = std::realloc(frame->frameIndices, static_cast<size_t>(room) * sizeof(int32_t));
        if (!grown) return fail("out of memory");
        frame->frameIndices = static_cast<int32_t*>(grown);
        frame->frameIndexRoom = static_cast<int32_t>(room);
    }
    std::memcpy(frame->frameIndices + frame->frameIndexCount, stepBuffer, sizeof(int32_t) * stepCount);
    frame->frameIndexCount += stepCount;
    step->count = stepCount;
    return 0;
}

}  // namespace

int SwpmReadSequence(const char* path, FormatOpenFn open, void* context, int32_t vertexCount, SwpmVertexCache& cache,
                     SequenceFrameList& frames, FormatError& err) {
    ScopedFile file(open(path, context));
    if (!file) {
        err.set("failed to open \"%s\" for reading", path);
        return 1;
    }
    SequenceReader reader{path, vertexCount, cache, frames, err};
    char line[SWPM_LINE_SIZE];
    bool atLineStart = true;
    while (std::fgets(line, sizeof line, file.file)) {
        if (atLineStart) ++reader.lineNumber;
        const size_t length = std::strlen(line);
        atLineStart = length > 0 && line[length - 1] == '\n';
        if (reader.readLine(line) != 0) return 1;
    }
    // The loop also ends on a read error, which is no end of the file.
    if (std::ferror(file.file)) return reader.fail("read error");
    if (reader.trianglesDue > 0) {
        err.set("\"%s\" ends inside a step", path);
        return 1;
    }
    return 0;
}

void SwpmFreeFrameIndices(SequenceFrameList& frames) {
    for (auto ref = frames.head; ref.node; ref = ref.node->next) {
        std::free(ref.node->payload.frameIndices);
        ref.node->payload.frameIndices = nullptr;
    }
}
