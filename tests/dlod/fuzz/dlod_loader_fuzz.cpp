// libFuzzer target: arbitrary bytes as the vertex file, the level file and the history
// file, loaded without buffer objects. The input is the three files joined by the
// separator line below; a missing history part means no history file, other missing
// parts are empty files.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "lod/dlod/dlod_loader_detail.h"

namespace {

const char SEPARATOR[] = "\n----8<----\n";

struct Parts {
    std::string file[3];  // vb, dlod, ds
    bool hasHistory = false;
};

bool EndsWith(const char* s, const char* suffix) {
    size_t n = std::strlen(s), m = std::strlen(suffix);
    return n >= m && std::strcmp(s + n - m, suffix) == 0;
}

FILE* OpenPart(const char* path, void* context) {
    Parts& parts = *static_cast<Parts*>(context);
    std::string* file = EndsWith(path, "vb.txt")     ? &parts.file[0]
                        : EndsWith(path, "dlod.txt") ? &parts.file[1]
                        : EndsWith(path, "ds.txt")   ? (parts.hasHistory ? &parts.file[2] : nullptr)
                                                     : nullptr;
    if (!file) return nullptr;
    if (file->empty()) return fopen("/dev/null", "r");
    return fmemopen(&(*file)[0], file->size(), "r");
}

// What the passes would draw: every level inside the index array, every index a vertex.
void CheckLoaded(DlodModel& model) {
    int32_t previous = INT32_MAX;
    for (auto ref = model.levels.head; ref.node; ref = ref.node->next) {
        const DlodLevel& l = ref.node->payload;
        if (l.firstIndex < 0 || l.indexCount < 0 || l.firstIndex + int64_t(l.indexCount) > model.indexCount ||
            l.indexCount >= previous)
            __builtin_trap();
        previous = l.indexCount;
    }
    for (int32_t i = 0; i < model.indexCount; ++i) {
        if (model.indices[i] >= model.vertexCount) __builtin_trap();
    }
    for (float lod : {0.0f, 0.3f, 1.0f}) {
        float f = -1.0f;
        const DlodLevel* morphed = model.chooseLevel(lod, &f);
        const DlodLevel* held = model.chooseLevel(lod, nullptr);
        if (!morphed || !held || !(f >= 0.0f && f <= 1.0f)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* console = fopen("/dev/null", "w");
    Parts parts;
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        size_t next = k < 2 ? input.find(SEPARATOR, at) : std::string::npos;
        parts.hasHistory = k == 2;
        if (next == std::string::npos) {
            parts.file[k] = input.substr(at);
            break;
        }
        parts.file[k] = input.substr(at, next - at);
        at = next + sizeof SEPARATOR - 1;
    }

    DlodModel model;
    if (DlodLoadFrom(model, "fuzz_", 0, OpenPart, &parts, console) == 0) {
        CheckLoaded(model);
    } else if (!DlodModel::lastError()) {
        __builtin_trap();  // a failure must say why
    }
    model.release();
    return 0;
}
