// Reading every mesh format other than OBJ, OFF, PLY and STL through Debian's Open Asset
// Import Library, in a reading child (tools/prep/read_child.h) with its memory and time
// limits.
//
// Contract:
//  - PrepImportReads tells whether the library reads files of `path`'s ending (any case);
//    the four endings this tool reads itself are not the library's. A name without an
//    ending is the library's too: it finds the format by the content.
//  - PrepImportRaw reads the scene, refuses a vertex with a non-finite coordinate naming
//    its mesh and vertex, leaves out points, lines, materials, textures and animations
//    (each named in `raw.notes`), then lets the library triangulate every face, join
//    identical vertices, validate the scene and flatten it with its node transforms, and
//    merges every mesh into one list of vertices (normals only when every mesh has them,
//    all finite and of some length; otherwise none, with a note)
//    and triangles. `raw.format` names the format, `raw.up` its up axis (+Y for glTF and
//    COLLADA, whose up axis the library turns to +Y; the file's own word where it gives
//    one; otherwise 0), `raw.file*` the counts as the file holds them.
//  - Fails (1, the cause in `err`, without the file name) for a file the library refuses
//    (its reason, which names a missing buffer or image file), a scene without meshes, a
//    non-finite value, and a file without a triangle ("no triangles", with what it has
//    instead). The library's messages are not shown.
#pragma once

#include "tools/prep/read_child.h"

bool PrepImportReads(const char* path);
// Whether the name (past its last slash) has an ending; a file without one goes to the
// library, which finds the format by the content.
bool PrepHasEnding(const char* path);
int PrepImportRaw(const char* path, PrepRawMesh& raw, PrepError& err);
