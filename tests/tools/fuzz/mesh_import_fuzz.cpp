// libFuzzer target: arbitrary bytes as a file of a format the importer library reads. The
// first byte picks the name's ending (.gltf, .glb, .dae, .fbx, .3ds, .x, .ac, .blend, .lwo,
// .ase), the rest is the file. The library reads it in the reading child; what comes back
// is checked, merged and, when it reads, repaired and welded, as the tool does next.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/prep/mesh_read.h"
#include "tools/prep/mesh_repair.h"
#include "tools/prep/weld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* endings[10] = {".gltf", ".glb", ".dae", ".fbx", ".3ds", ".x", ".ac", ".blend", ".lwo", ".ase"};
    char path[128];
    std::snprintf(path, sizeof(path), "/tmp/mesh_import_fuzz_%ld%s", long(getpid()), endings[data[0] % 10]);
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    PrepMesh mesh;
    PrepReadStats stats;
    PrepError err;
    if (PrepReadMeshFile(path, mesh, stats, err) == 0) {
        PrepTurnUp(mesh, stats.up == 3 ? 2 : stats.up);
        PrepRepairStats repaired;
        PrepRepairMesh(mesh, repaired);
        PrepWeld weld;
        PrepWeldMesh(mesh, weld, err);
    }
    std::remove(path);
    return 0;
}
