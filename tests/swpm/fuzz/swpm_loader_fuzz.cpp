// libFuzzer target: arbitrary bytes as the vertex file and the two sequence
// files, loaded without buffer objects. The input is the three files joined by
// the separator line below; missing parts are empty files.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "lod/swpm/swpm_loader_detail.h"

namespace {

const char SEPARATOR[] = "\n----8<----\n";

struct Parts {
    std::string file[3];  // vb, s, e
};

bool EndsWith(const char* s, const char* suffix) {
    size_t n = std::strlen(s), m = std::strlen(suffix);
    return n >= m && std::strcmp(s + n - m, suffix) == 0;
}

FILE* OpenPart(const char* path, void* context) {
    Parts& parts = *static_cast<Parts*>(context);
    std::string* file = EndsWith(path, "vb.txt")  ? &parts.file[0]
                        : EndsWith(path, "s.txt") ? &parts.file[1]
                        : EndsWith(path, "e.txt") ? &parts.file[2]
                                                  : nullptr;
    if (!file) return nullptr;
    if (file->empty()) return fopen("/dev/null", "r");
    return fmemopen(&(*file)[0], file->size(), "r");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Parts parts;
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (int k = 0; k < 3; ++k) {
        size_t next = k < 2 ? input.find(SEPARATOR, at) : std::string::npos;
        if (next == std::string::npos) {
            parts.file[k] = input.substr(at);
            break;
        }
        parts.file[k] = input.substr(at, next - at);
        at = next + sizeof SEPARATOR - 1;
    }

    // Every run starts from the program's start ring, so runs reproduce.
    SwpmVertexCache& cache = SwpmLoaderCache();
    for (int32_t& e : cache.ring) e = -1;
    cache.position = 0;

    SwpmMesh mesh;
    int result = SwpmLoadFrom(mesh, "fuzz_", 0, OpenPart, &parts);
    if (result == 0) {
        // What the frame would draw: every window inside the index array, every index a vertex.
        for (auto ref = mesh.records.head; ref.node; ref = ref.node->next) {
            const WindowRecord& r = ref.node->payload;
            if (r.start < 0 || r.count < 0 || r.start + static_cast<int64_t>(r.count) > mesh.indexCount)
                __builtin_trap();
        }
        for (int32_t i = 0; i < mesh.indexCount; ++i) {
            if (mesh.indices[i] >= mesh.vertexCount) __builtin_trap();
        }
        mesh.recordForLod(0.5f);
    } else if (mesh.errorText.empty()) {
        __builtin_trap();  // a failure must say why
    }
    mesh.destroy();
    return 0;
}
