// libFuzzer target: arbitrary bytes as a mesh file. The first byte picks the name's
// ending (.obj, .off, .ply or .stl), the rest is the file. A file that reads is also
// repaired and welded, as the tool does next.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/prep/mesh_read.h"
#include "tools/prep/mesh_repair.h"
#include "tools/prep/weld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* endings[4] = {".obj", ".off", ".ply", ".stl"};
    char path[128];
    std::snprintf(path, sizeof(path), "/tmp/mesh_read_fuzz_%ld%s", long(getpid()), endings[data[0] % 4]);
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    PrepMesh mesh;
    PrepReadStats stats;
    PrepError err;
    if (PrepReadMeshFile(path, mesh, stats, err) == 0) {
        PrepRepairStats repaired;
        PrepRepairMesh(mesh, repaired);
        PrepWeld weld;
        PrepWeldMesh(mesh, weld, err);
    }
    std::remove(path);
    return 0;
}
