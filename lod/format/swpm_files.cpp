// The sliding-window files as one read: vertices, both sequences, frame layout and records.
#include "lod/format/swpm_files.h"

#include <cstdlib>

#include "lod/format/vertex_file.h"

namespace {

// The two frame lists of a load; their index arrays and blocks go when the load ends.
struct FrameLists {
    SequenceFrameList s;
    SequenceFrameList e;
    // The body runs before the two lists are destroyed, so their nodes can still be walked to free
    // the arrays.
    ~FrameLists() {
        SwpmFreeFrameIndices(s);
        SwpmFreeFrameIndices(e);
    }
};

int ReadVertexFile(const char* prefix, FormatOpenFn open, void* context, const SwpmFileTarget& target,
                   FormatError& err) {
    char path[FORMAT_PATH_SIZE];
    // A name too long for a path is treated as one that cannot be opened.
    ScopedFile file(FormatMakePath(path, prefix, "vb.txt") ? open(path, context) : nullptr);
    if (!file) {
        err.set("unable to open VB");
        return 1;
    }
    return VertexFileRead(file.file, &target.vertices, &target.vertexCount, target.boundsMin, target.boundsMax, err);
}

int ReadSequence(const char* prefix, const char* name, char (&path)[FORMAT_PATH_SIZE], FormatOpenFn open, void* context,
                 SwpmVertexCache& cache, int32_t vertexCount, SequenceFrameList& frames, FormatError& err) {
    if (!FormatMakePath(path, prefix, name)) {
        // Here `path` holds the cut but terminated name, which is enough for the message.
        err.set("failed to open \"%s\" for reading", path);
        return 1;
    }
    return SwpmReadSequence(path, open, context, vertexCount, cache, frames, err);
}

int AppendRecord(WindowRecordList& records, WindowRecord& record, FormatError& err) {
    // The count before the insertion is the new record's position. No cursor is set here, so the
    // order rests on the list's cursor already standing at its end.
    record.index = records.count;
    if (records.insertAfterCursor(record) != 0) {
        err.set("out of memory");
        return 1;
    }
    return 0;
}

bool IsVertex(int32_t v, int32_t vertexCount) { return v >= 0 && v < vertexCount; }

// Frame f of both files at `offset`: its block of indices and its records.
int LayoutFrame(SequenceFrame& sf, SequenceFrame& ef, const char* sPath, const SwpmFileTarget& target, int32_t& offset,
                FormatError& err) {
    // Equal step counts let the loop below walk both lists while testing only the "s.txt" side.
    if (sf.steps.count != ef.steps.count) {
        err.set("sequences do not match");
        return 1;
    }
    WindowRecord record;
    // The frame's first window is exactly its "s.txt" block; the "e.txt" block placed behind it is
    // what later windows grow into.
    record.count = sf.frameIndexCount;
    record.start = offset;
    record.frameStart = 1;
    if (AppendRecord(target.records, record, err) != 0) return 1;

    for (int32_t i = 0; i < sf.frameIndexCount; ++i)
        target.indices[offset++] = static_cast<uint16_t>(sf.frameIndices[i]);
    for (int32_t i = 0; i < ef.frameIndexCount; ++i)
        target.indices[offset++] = static_cast<uint16_t>(ef.frameIndices[i]);
    // Freed and cleared at once: memory falls as the shared array fills, and the clean-up of the
    // frame lists finds no pointer to free a second time.
    std::free(sf.frameIndices);
    std::free(ef.frameIndices);
    sf.frameIndices = nullptr;
    ef.frameIndices = nullptr;

    // One working record carried from step to step: each continues from the previous one.
    auto sStep = sf.steps.head;
    auto eStep = ef.steps.head;
    for (; sStep.node; sStep = sStep.node->next, eStep = eStep.node->next) {
        const SequenceStep& s = sStep.node->payload;
        const SequenceStep& e = eStep.node->payload;
        // A step without a collapse carries -1 and skips the range check. The collapse is taken
        // from the "s.txt" step alone; the "e.txt" step gives only its count.
        if (s.collapseFrom != -1 &&
            (!IsVertex(s.collapseFrom, target.vertexCount) || !IsVertex(s.collapseTo, target.vertexCount))) {
            err.set("collapse vertex out of range in \"%s\"", sPath);
            return 1;
        }
        // The window slides: its start passes the triangles the step removes and its end advances
        // by those it adds. With 12 "s.txt" indices, two steps of s.count 6 and e.count 3 turn [0,
        // 12) into [6, 15) and then [12, 18).
        record.start += s.count;
        record.count += e.count - s.count;
        record.collapseFrom = s.collapseFrom;
        record.collapseTo = s.collapseTo;
        record.frameStart = 0;
        if (AppendRecord(target.records, record, err) != 0) return 1;
    }
    return 0;
}

}  // namespace

int SwpmLayoutFrames(SequenceFrameList& sFrames, SequenceFrameList& eFrames, const char* sPath,
                     const SwpmFileTarget& target, FormatError& err) {
    if (sFrames.count != eFrames.count) {
        err.set("sequences do not match");
        return 1;
    }
    // Summed in 64 bits and checked before anything is narrowed, so the 32-bit running offset of
    // the layout cannot overflow.
    int64_t total = 0;
    for (auto ref = sFrames.head; ref.node; ref = ref.node->next) total += ref.node->payload.frameIndexCount;
    for (auto ref = eFrames.head; ref.node; ref = ref.node->next) total += ref.node->payload.frameIndexCount;
    if (total > INT32_MAX) {
        err.set("sequences hold too many indices");
        return 1;
    }
    // At least one entry is requested, because malloc(0) may return null and would then be taken
    // for a lack of memory. The target's members are references, so this sets the caller's own
    // pointer even though `target` is const.
    target.indices = static_cast<uint16_t*>(std::malloc(sizeof(uint16_t) * (total > 0 ? total : 1)));
    if (!target.indices) {
        err.set("out of memory");
        return 1;
    }
    target.indexCount = static_cast<int32_t>(total);

    // Shared by all frames: each LayoutFrame call leaves it just behind its "e.txt" block, where
    // the next frame starts.
    int32_t offset = 0;
    auto sRef = sFrames.head;
    auto eRef = eFrames.head;
    for (; sRef.node; sRef = sRef.node->next, eRef = eRef.node->next) {
        if (LayoutFrame(sRef.node->payload, eRef.node->payload, sPath, target, offset, err) != 0) return 1;
    }
    return 0;
}

int SwpmReadFiles(const char* prefix, FormatOpenFn open, void* context, SwpmVertexCache& cache,
                  const SwpmFileTarget& target, FormatError& err) {
    // The vertex file comes first because its vertex count is the limit for the indices in both
    // sequence files.
    if (ReadVertexFile(prefix, open, context, target, err) != 0) return 1;
    FrameLists frames;
    char sPath[FORMAT_PATH_SIZE];
    char ePath[FORMAT_PATH_SIZE];
    // "s.txt" must be read before "e.txt": both order their triangles on the same cache, so
    // swapping the calls would change the resulting index order.
    if (ReadSequence(prefix, "s.txt", sPath, open, context, cache, target.vertexCount, frames.s, err) != 0) return 1;
    if (ReadSequence(prefix, "e.txt", ePath, open, context, cache, target.vertexCount, frames.e, err) != 0) return 1;
    return SwpmLayoutFrames(frames.s, frames.e, sPath, target, err);
}
