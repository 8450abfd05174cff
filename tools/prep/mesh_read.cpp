#include "tools/prep/mesh_read.h"

#include <strings.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/regular_file.h"
#include "lod/format/format_io.h"
#include "tools/prep/mesh_check.h"
#include "tools/prep/mesh_import.h"
#include "tools/prep/mesh_openmesh.h"
#include "tools/prep/mesh_values.h"

namespace {

struct P2 {
    double u, v;
};
// Twice the signed area of o, a, b, positive for a left turn: (0,0), (1,0), (0,1) gives 1, and
// swapping the last two gives -1.
double Cross2(P2 o, P2 a, P2 b) { return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u); }

// Needs a, b, c counter-clockwise. Points on an edge count as inside, so a corner that only
// touches a candidate ear still blocks it.
bool Inside(P2 p, P2 a, P2 b, P2 c) { return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0; }

void Fan(const std::vector<uint32_t>& poly, std::vector<uint32_t>& tris) {
    for (size_t i = 1; i + 1 < poly.size(); ++i) tris.insert(tris.end(), {poly[0], poly[i], poly[i + 1]});
}

// The polygon in the plane of its average (Newell) normal, counter-clockwise; false
// when it has no area at all.
bool Project(const std::vector<float>& pos, const std::vector<uint32_t>& poly, std::vector<P2>& pts) {
    const size_t n = poly.size();
    double nx = 0, ny = 0, nz = 0;
    for (size_t i = 0; i < n; ++i) {
        const float* a = &pos[3 * size_t(poly[i])];
        const float* b = &pos[3 * size_t(poly[(i + 1) % n])];
        // Summed over all edges this is twice the area vector, so a hollow corner cannot flip the
        // normal as the cross product at one corner could.
        nx += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        ny += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        nz += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
    }
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (ax + ay + az == 0) return false;
    const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
    const double sign = drop == 0 ? nx : drop == 1 ? ny : nz;
    const int iu = (drop + 1) % 3, iv = (drop + 2) % 3;
    pts.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const float* p = &pos[3 * size_t(poly[i])];
        // Mirroring v for a normal that points down the dropped axis makes the outline
        // counter-clockwise, which the sign tests in Convex and EarClip depend on.
        pts[i] = {p[iu], sign > 0 ? double(p[iv]) : -double(p[iv])};
    }
    return true;
}

bool Convex(const std::vector<P2>& pts) {
    const size_t n = pts.size();
    double turning = 0;
    for (size_t i = 0; i < n; ++i) {
        const P2 a = pts[i], b = pts[(i + 1) % n], c = pts[(i + 2) % n];
        const double cr = Cross2(a, b, c);
        if (cr < 0) return false;
        const double dot = (b.u - a.u) * (c.u - b.u) + (b.v - a.v) * (c.v - b.v);
        // The signed angle turned at b. A square adds four times pi/2, which is 2 pi; a
        // five-pointed star also turns left at every corner but reaches 4 pi.
        turning += std::atan2(cr, dot);
    }
    return std::fabs(turning - 2 * M_PI) < 1e-6;  // once around: not a star
}

// Ear clipping; false when no ear is left before the end.
bool EarClip(const std::vector<uint32_t>& poly, const std::vector<P2>& pts, std::vector<uint32_t>& tris) {
    std::vector<size_t> left(poly.size());
    for (size_t i = 0; i < left.size(); ++i) left[i] = i;
    // Kept apart from `tris` so that a failed attempt leaves nothing behind and the caller can
    // append a fan instead.
    std::vector<uint32_t> out;
    while (left.size() > 3) {
        const size_t m = left.size();
        bool clipped = false;
        for (size_t i = 0; i < m && !clipped; ++i) {
            const size_t a = left[(i + m - 1) % m], b = left[i], c = left[(i + 1) % m];
            if (Cross2(pts[a], pts[b], pts[c]) <= 0) continue;
            bool empty = true;
            for (size_t j = 0; j < m && empty; ++j) {
                const size_t q = left[j];
                // Another corner with the same vertex lies exactly on the ear's own corner, and
                // Inside would count it and block the ear.
                if (q == a || q == b || q == c || poly[q] == poly[a] || poly[q] == poly[b] || poly[q] == poly[c])
                    continue;
                empty = !Inside(pts[q], pts[a], pts[b], pts[c]);
            }
            if (!empty) continue;
            out.insert(out.end(), {poly[a], poly[b], poly[c]});
            left.erase(left.begin() + long(i));
            clipped = true;
        }
        if (!clipped) return false;
    }
    out.insert(out.end(), {poly[left[0]], poly[left[1]], poly[left[2]]});
    tris.insert(tris.end(), out.begin(), out.end());
    return true;
}

}  // namespace

bool PrepTriangulate(const std::vector<float>& pos, const std::vector<uint32_t>& poly, std::vector<uint32_t>& tris,
                     bool& convex) {
    std::vector<P2> pts;
    convex = true;
    if (poly.size() == 3 || !Project(pos, poly, pts)) {
        Fan(poly, tris);
        return true;
    }
    convex = Convex(pts);
    if (convex) {
        Fan(poly, tris);
        return true;
    }
    // Each cut may test every corner against all others, so the time can grow with the cube of the
    // corner count; longer outlines go straight to the fan.
    if (poly.size() <= 1024 && EarClip(poly, pts, tris)) return true;
    Fan(poly, tris);
    return false;
}

namespace {

// Vertices and normals from the reader; fails for a non-finite coordinate.
int TakeVertices(const PrepRawMesh& raw, PrepMesh& mesh, PrepError& err) {
    for (size_t i = 0; i < raw.pos.size(); ++i)
        if (!std::isfinite(raw.pos[i])) PREP_FAIL(err, "vertex %zu has a non-finite coordinate", i / 3);
    mesh.pos = raw.pos;
    if (!raw.normals || raw.nrm.size() != raw.pos.size()) return 0;
    for (size_t v = 0; v < raw.vertexCount(); ++v) {
        const float* nv = &raw.nrm[3 * v];
        // Doubles keep the squares in range: 1e30 squared overflows a float. A zero or non-finite
        // length gives the normal (0, 0, 1).
        const double l = std::sqrt(double(nv[0]) * nv[0] + double(nv[1]) * nv[1] + double(nv[2]) * nv[2]);
        for (int i = 0; i < 3; ++i)
            mesh.nrm.push_back(l > 0 && std::isfinite(l) ? float(nv[i] / l) : (i == 2 ? 1.0f : 0.0f));
    }
    return 0;
}

// `firstNumber`: how the file numbers its vertices (1 for OBJ), for the messages.
int TakeFaces(const PrepRawMesh& raw, PrepMesh& mesh, int firstNumber, PrepReadStats& stats, PrepError& err) {
    const int nv = mesh.vertexCount();
    std::vector<uint32_t> poly;
    size_t next = 0;
    for (size_t f = 0; f < raw.corners.size(); ++f) {
        poly.clear();
        for (uint32_t k = 0; k < raw.corners[f]; ++k) {
            const int v = raw.vertexOf[next++];
            if (v < 0 || v >= nv)
                PREP_FAIL(err, "face %zu names vertex %lld, which the file does not have (it has %d)", f + 1,
                          (long long)v + firstNumber, nv);
            // Corners 4 4 7 9 4 end as 4 7 9: the second 4 is skipped here, and the last goes in
            // the loop below.
            if (poly.empty() || poly.back() != uint32_t(v)) poly.push_back(uint32_t(v));
        }
        while (poly.size() > 1 && poly.back() == poly.front()) poly.pop_back();
        if (poly.size() < 3) {
            ++stats.smallFaces;
            continue;
        }
        if (poly.size() == 3) {
            mesh.tris.insert(mesh.tris.end(), poly.begin(), poly.end());
            continue;
        }
        const size_t before = mesh.tris.size();
        bool convex = true;
        if (!PrepTriangulate(mesh.pos, poly, mesh.tris, convex)) ++stats.fanFallback;
        ++stats.polygons;
        stats.earClipped += convex ? 0 : 1;
        stats.polygonTriangles += long((mesh.tris.size() - before) / 3);
    }
    return 0;
}

}  // namespace

namespace {

int ReadImported(const char* path, PrepMesh& mesh, PrepReadStats& stats, PrepError& err) {
    uint64_t size = 0;
    bool notRegular = false;
    {
        ScopedFile file(OpenRegularFile(path, "rb", &size, &notRegular));
        if (notRegular) PREP_FAIL(err, "not a regular file");
        if (!file) PREP_FAIL(err, "cannot open: %s", std::strerror(errno));
    }
    if (size == 0) PREP_FAIL(err, "the file is empty");
    PrepRawMesh raw;
    if (PrepImportRaw(path, raw, err)) return 1;
    stats.format = raw.format;
    stats.notes = raw.notes;
    if (raw.up != 0) stats.up = raw.up;
    stats.vertices = long(raw.fileVertices);
    stats.faces = long(raw.fileFaces);
    stats.normals = raw.normals;
    if (TakeVertices(raw, mesh, err) || TakeFaces(raw, mesh, 0, stats, err)) return 1;
    // the library cut the polygons: as the file has them
    stats.polygons = long(raw.filePolygons);
    stats.polygonTriangles = long(raw.polygonTriangles);
    if (mesh.tris.empty()) PREP_FAIL(err, "the file holds no triangles");
    return 0;
}

bool OneOfOurs(const char* path) {
    const size_t n = std::strlen(path);
    for (const char* e : {".obj", ".off", ".ply", ".stl", ".stla", ".stlb"}) {
        const size_t k = std::strlen(e);
        if (n >= k && strcasecmp(path + n - k, e) == 0) return true;
    }
    return false;
}

}  // namespace

int PrepReadMeshFile(const char* path, PrepMesh& mesh, PrepReadStats& stats, PrepError& err) {
    mesh = PrepMesh();
    stats = PrepReadStats();
    if (!OneOfOurs(path)) {
        // a name without an ending: the library finds the format by the content
        if (PrepImportReads(path) || !PrepHasEnding(path)) return ReadImported(path, mesh, stats, err);
        PREP_FAIL(err,
                  "unknown format (the name must end in .obj, .off, .ply, .stl or an ending the importer library "
                  "reads, such as .gltf, .glb, .dae, .fbx, .3ds, .x, .ac, .blend, .lwo)");
    }
    PrepMeshFacts facts;
    if (PrepCheckMeshHeader(path, facts, err)) return 1;
    stats.format = facts.formatName;
    stats.warnings = facts.warnings;
    if (PrepCheckMeshValues(path, facts, err)) return 1;
    // header lines the reader would misread go to it as comments, in a copy of the file
    std::string copy;
    if (!facts.unknownLines.empty() && PrepCopyWithCommentLines(path, facts, copy, err)) return 1;
    struct RemoveCopy {
        const std::string& path;
        ~RemoveCopy() {
            if (!path.empty()) std::remove(path.c_str());
        }
    } removeCopy{copy};
    PrepRawMesh raw;
    if (PrepReadRaw(copy.empty() ? path : copy.c_str(), raw, err)) {
        // a reader that gives up at an early end says less than the check does (a reader that
        // crashed or was stopped read nothing the check could go by)
        PrepError early;
        if (!raw.outOfMemory && !raw.stopped && PrepCheckMeshBody(path, facts, raw.vertexCount(), raw.corners, early))
            err = early;
        return 1;
    }
    if (PrepCheckMeshBody(path, facts, raw.vertexCount(), raw.corners, err)) return 1;
    stats.vertices = long(raw.vertexCount());
    stats.faces = long(raw.corners.size());
    stats.normals = raw.normals;
    if (TakeVertices(raw, mesh, err) || TakeFaces(raw, mesh, facts.format == PREP_MESH_OBJ ? 1 : 0, stats, err))
        return 1;
    if (mesh.tris.empty()) PREP_FAIL(err, "the file holds no triangles");
    return 0;
}
