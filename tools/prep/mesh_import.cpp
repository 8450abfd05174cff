#include "tools/prep/mesh_import.h"

#include <strings.h>

#include <assimp/config.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace {

// The name's ending from its last dot, lower case; empty without one.
std::string Ending(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(slash ? slash : path, '.');
    if (!dot || !dot[1]) return std::string();
    std::string e(dot + 1);
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

std::string FormatName(const std::string& ending) {
    static const struct {
        const char* ending;
        const char* name;
    } names[] = {{"gltf", "glTF"},
                 {"glb", "glTF binary"},
                 {"dae", "COLLADA"},
                 {"x", "DirectX"},
                 {"ac", "AC3D"},
                 {"blend", "Blender"},
                 {"lwo", "LightWave"},
                 {"lws", "LightWave scene"},
                 {"fbx", "FBX"},
                 {"3ds", "3DS"},
                 {"ifc", "IFC"},
                 {"ms3d", "MilkShape 3D"},
                 {"b3d", "Blitz3D"},
                 {"q3o", "Quick3D"},
                 {"md2", "Quake II"},
                 {"md3", "Quake III"},
                 {"mdl", "MDL"},
                 {"smd", "Valve SMD"},
                 {"irrmesh", "Irrlicht mesh"},
                 {"irr", "Irrlicht scene"},
                 {"x3d", "X3D"},
                 {"wrl", "VRML"},
                 {"3mf", "3MF"},
                 {"ase", "3ds Max ASE"},
                 {"zae", "COLLADA (zipped)"}};
    if (ending.empty()) return "found by the importer library";
    for (const auto& n : names)
        if (ending == n.ending) return n.name;
    std::string upper = ending;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The up axis the scene comes with once the library has read it: +Y for glTF by its
// definition and for COLLADA, whose declared axis the library turns to +Y; otherwise
// what the file says in the library's metadata (FBX), or 0 (the caller's default).
int SceneUp(const aiScene* s, const std::string& ending) {
    if (ending == "gltf" || ending == "glb" || ending == "dae" || ending == "zae") return 2;
    int axis = -1, sign = 1;
    if (s->mMetaData && s->mMetaData->Get("UpAxis", axis) && axis >= 0 && axis <= 2) {
        if (!s->mMetaData->Get("UpAxisSign", sign)) sign = 1;
        return (sign < 0 ? -1 : 1) * (axis + 1);
    }
    return 0;
}

const char* Plural(uint64_t n, const char* one, const char* many) { return n == 1 ? one : many; }

std::string MeshName(const aiMesh* m, unsigned i) {
    std::string s = "mesh " + std::to_string(i);
    if (m->mName.length > 0) s += " \"" + std::string(m->mName.C_Str()) + "\"";
    return s;
}

int NonFinite(const aiScene* s, const char* what, PrepError& err) {
    for (unsigned i = 0; i < s->mNumMeshes; ++i) {
        const aiMesh* m = s->mMeshes[i];
        if (!m || !m->mVertices) continue;
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            const aiVector3D& p = m->mVertices[v];
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(p[unsigned(k)]))
                    PREP_FAIL(err, "%s, vertex %u %s (%c = %g)", MeshName(m, i).c_str(), v, what, "xyz"[k],
                              double(p[unsigned(k)]));
        }
    }
    return 0;
}

// What the scene holds, before the library changes it: counts, and the notes on what is left out.
int Survey(const aiScene* s, PrepRawMesh& raw, PrepError& err) {
    uint64_t points = 0, lines = 0, textured = 0;
    bool coordinates = false, colours = false, bones = false;
    for (unsigned i = 0; i < s->mNumMeshes; ++i) {
        const aiMesh* m = s->mMeshes[i];
        if (!m) continue;
        raw.fileVertices += m->mNumVertices;
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const unsigned n = m->mFaces[f].mNumIndices;
            if (n == 1) ++points;
            if (n == 2) ++lines;
            if (n >= 3) ++raw.fileFaces;
            if (n > 3) {
                ++raw.filePolygons;
                raw.polygonTriangles += n - 2;
            }
        }
        coordinates = coordinates || m->HasTextureCoords(0);
        colours = colours || m->HasVertexColors(0);
        bones = bones || m->HasBones();
    }
    unsigned materials = 0;  // but the one the library adds to a file without any
    for (unsigned i = 0; i < s->mNumMaterials; ++i) {
        const aiMaterial* m = s->mMaterials[i];
        if (!m) continue;
        bool withTexture = false;
        for (int t = aiTextureType_DIFFUSE; t <= aiTextureType_UNKNOWN; ++t)
            withTexture = withTexture || m->GetTextureCount(aiTextureType(t)) > 0;
        aiString name;
        if (!withTexture && m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS &&
            std::strcmp(name.C_Str(), AI_DEFAULT_MATERIAL_NAME) == 0)
            continue;
        ++materials;
        textured += withTexture ? 1 : 0;
    }
    if (raw.fileFaces == 0) {
        if (points + lines == 0) PREP_FAIL(err, "the file holds no triangles (its scene has no faces)");
        PREP_FAIL(err, "the file holds no triangles, only %llu %s and %llu %s", (unsigned long long)lines,
                  Plural(lines, "line", "lines"), (unsigned long long)points, Plural(points, "point", "points"));
    }
    if (points + lines > 0)
        raw.notes.push_back(std::to_string(lines) + " " + Plural(lines, "line", "lines") + " and " +
                            std::to_string(points) + " " + Plural(points, "point", "points") +
                            " left out (only faces are drawn)");
    if (materials > 0 || s->mNumTextures > 0 || coordinates || colours) {
        std::string n = std::to_string(materials) + " " + Plural(materials, "material", "materials");
        if (textured) n += " (" + std::to_string(textured) + " with textures)";
        if (s->mNumTextures)
            n += ", " + std::to_string(s->mNumTextures) + " embedded " + Plural(s->mNumTextures, "texture", "textures");
        if (coordinates) n += ", texture coordinates";
        if (colours) n += ", vertex colours";
        raw.notes.push_back(n + " left out (the programs draw lit, untextured)");
    }
    if (s->mNumAnimations > 0 || bones)
        raw.notes.push_back("animations and skins left out (the meshes are taken as they stand in the file)");
    return 0;
}

int Merge(const aiScene* s, PrepRawMesh& raw, PrepError& err) {
    bool normals = true;
    uint64_t vertices = 0;
    for (unsigned i = 0; i < s->mNumMeshes; ++i) {
        const aiMesh* m = s->mMeshes[i];
        if (!m || !m->mVertices) continue;
        vertices += m->mNumVertices;
        normals = normals && m->HasNormals();
    }
    if (vertices >= uint64_t(INT_MAX)) PREP_FAIL(err, "the scene has %llu vertices", (unsigned long long)vertices);
    raw.pos.reserve(size_t(3 * vertices));
    if (normals) raw.nrm.reserve(size_t(3 * vertices));
    for (unsigned i = 0; i < s->mNumMeshes; ++i) {
        const aiMesh* m = s->mMeshes[i];
        if (!m || !m->mVertices) continue;
        const int base = int(raw.pos.size() / 3);
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            for (unsigned k = 0; k < 3; ++k) raw.pos.push_back(m->mVertices[v][k]);
            if (normals)
                for (unsigned k = 0; k < 3; ++k) raw.nrm.push_back(m->mNormals[v][k]);
        }
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const aiFace& face = m->mFaces[f];
            if (face.mNumIndices < 3) continue;  // points and lines, counted in the survey
            raw.corners.push_back(face.mNumIndices);
            for (unsigned k = 0; k < face.mNumIndices; ++k)
                raw.vertexOf.push_back(face.mIndices[k] < m->mNumVertices ? base + int(face.mIndices[k]) : -1);
        }
    }
    raw.normals = normals && !raw.nrm.empty();
    // a normal that is not finite, or has no length, would be a made-up one: every normal
    // is then computed from the faces
    uint64_t bad = 0;
    for (size_t v = 0; raw.normals && v + 2 < raw.nrm.size(); v += 3) {
        const double x = raw.nrm[v], y = raw.nrm[v + 1], z = raw.nrm[v + 2], l = x * x + y * y + z * z;
        bad += std::isfinite(l) && l > 0 ? 0 : 1;
    }
    if (bad)
        raw.notes.push_back("the normals of " + std::to_string(bad) + " " + Plural(bad, "vertex", "vertices") +
                            " are not finite or have no length: every normal is computed from the faces");
    if (!raw.normals || bad) {
        raw.normals = false;
        raw.nrm.clear();
    }
    return 0;
}

int ImportHere(const char* path, PrepRawMesh& raw, PrepError& err) {
    const std::string ending = Ending(path);
    raw.format = FormatName(ending);
    try {
        Assimp::Importer imp;
        // what the programs do not draw goes before the vertices are joined, so that a
        // texture seam or a colour does not keep corners apart
        imp.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS,
                               aiComponent_TANGENTS_AND_BITANGENTS | aiComponent_COLORS | aiComponent_TEXCOORDS |
                                   aiComponent_BONEWEIGHTS | aiComponent_ANIMATIONS | aiComponent_TEXTURES |
                                   aiComponent_LIGHTS | aiComponent_CAMERAS | aiComponent_MATERIALS);
        const aiScene* s = imp.ReadFile(path, aiProcess_ValidateDataStructure);
        if (!s) {
            std::string why = imp.GetErrorString();
            while (!why.empty() && std::isspace(static_cast<unsigned char>(why.back()))) why.pop_back();
            if (why == "std::bad_alloc") {  // the library catches it and passes on its name
                raw.outOfMemory = true;
                PREP_FAIL(err, "memory ran out while reading (the file's counts are larger than it is)");
            }
            PREP_FAIL(err, "the importer library refused the file: %s", why.empty() ? "no reason given" : why.c_str());
        }
        if (s->mNumMeshes == 0 || !s->mMeshes) PREP_FAIL(err, "the file holds no triangles (its scene has no meshes)");
        if (NonFinite(s, "has a non-finite coordinate", err) || Survey(s, raw, err)) return 1;
        raw.up = SceneUp(s, ending);
        s = imp.ApplyPostProcessing(aiProcess_RemoveComponent | aiProcess_Triangulate |
                                    aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices |
                                    aiProcess_ValidateDataStructure);
        if (!s) PREP_FAIL(err, "the importer library could not flatten the scene: %s", imp.GetErrorString());
        if (NonFinite(s, "is not finite after its node's transform", err)) return 1;
        if (Merge(s, raw, err)) return 1;
    } catch (const std::bad_alloc&) {
        raw.outOfMemory = true;
        PREP_FAIL(err, "memory ran out while reading (the file's counts are larger than it is)");
    } catch (const std::exception& e) {
        PREP_FAIL(err, "the importer library failed: %s", e.what());
    } catch (...) {
        PREP_FAIL(err, "the importer library failed");
    }
    if (raw.corners.empty()) PREP_FAIL(err, "the file holds no triangles");
    return 0;
}

}  // namespace

bool PrepHasEnding(const char* path) { return !Ending(path).empty(); }

bool PrepImportReads(const char* path) {
    const std::string ending = Ending(path);
    if (ending.empty() || ending == "obj" || ending == "off" || ending == "ply" || ending == "stl" ||
        ending == "stla" || ending == "stlb")
        return false;
    Assimp::Importer imp;
    return imp.IsExtensionSupported("." + ending);
}

int PrepImportRaw(const char* path, PrepRawMesh& raw, PrepError& err) {
    return PrepReadInChild(path, ImportHere, raw, err);
}
