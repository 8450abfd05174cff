#include "tools/prep/run_summary.h"

#include <cstdio>

namespace {

// Collects output in `s`. Each add call is limited to 1023 characters by its buffer, so long texts
// are built from several calls or appended to `s` directly.
struct Text {
    std::string s;
    template <typename... A>
    void add(const char* fmt, A... a) {
        char buf[1024];
        std::snprintf(buf, sizeof(buf), fmt, a...);
        s += buf;
    }
};

// A JSON string's content: quotes, backslashes and control characters escaped.
std::string JsonText(const std::string& in) {
    std::string out;
    // Read as unsigned, so that bytes of 0x80 and above, as in UTF-8 text, are not negative and do
    // not pass for control characters; they are copied unchanged.
    for (unsigned char c : in) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof(buf), "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// Only exactly 1 takes the singular; 0 reads as "0 faces".
const char* Plural(long n, const char* one, const char* many) { return n == 1 ? one : many; }

// "what was repaired" as one sentence, or "nothing"
std::string Repairs(const PrepSummary& s) {
    const PrepReadStats& r = s.read;
    const PrepRepairStats& p = s.repair;
    Text t;
    auto sep = [&]() {
        if (!t.s.empty()) t.s += "; ";
    };
    if (r.polygons) {
        t.add("%ld %s cut into %ld triangles", r.polygons, Plural(r.polygons, "polygon", "polygons"),
              r.polygonTriangles);
        if (r.earClipped) t.add(" (%ld not convex, by ear clipping", r.earClipped);
        if (r.earClipped && r.fanFallback) t.add(", %ld of them as fans", r.fanFallback);
        if (r.earClipped) t.add(")");
    }
    const long dropped = r.smallFaces + p.degenerate + p.zeroArea + p.duplicate;
    if (dropped) {
        sep();
        t.add("dropped");
        const char* comma = "";
        if (r.smallFaces) {
            t.add(" %ld %s with fewer than 3 corners", r.smallFaces, Plural(r.smallFaces, "face", "faces"));
            comma = ",";
        }
        if (p.degenerate) {
            t.add("%s %d degenerate", comma, p.degenerate);
            comma = ",";
        }
        if (p.zeroArea) {
            t.add("%s %d zero-area", comma, p.zeroArea);
            comma = ",";
        }
        if (p.duplicate) t.add("%s %d duplicate", comma, p.duplicate);
        if (p.degenerate + p.zeroArea + p.duplicate)
            t.add(" %s", Plural(p.degenerate + p.zeroArea + p.duplicate, "triangle", "triangles"));
    }
    if (p.nonManifoldEdges || p.splitPositions || p.detached) {
        sep();
        t.add(
            "kept apart at %d non-manifold %s and %d split %s (%d vertex %s added, %d %s cut loose, %d "
            "%s locked)",
            p.nonManifoldEdges, Plural(p.nonManifoldEdges, "edge", "edges"), p.splitPositions,
            Plural(p.splitPositions, "vertex", "vertices"), p.addedCopies, Plural(p.addedCopies, "copy", "copies"),
            p.detached, Plural(p.detached, "triangle", "triangles"), s.lockedVertices,
            Plural(s.lockedVertices, "vertex", "vertices"));
    }
    if (p.mergedCopies) {
        sep();
        t.add("joined %d alike vertex %s", p.mergedCopies, Plural(p.mergedCopies, "copy", "copies"));
    }
    if (p.smoothedCopies) {
        sep();
        t.add("welded %d vertex %s to %s neighbours across edges flatter than 45 degrees (creases kept)",
              p.smoothedCopies, Plural(p.smoothedCopies, "copy", "copies"), Plural(p.smoothedCopies, "its", "their"));
    }
    return t.s.empty() ? "nothing" : t.s;
}

}  // namespace

std::string PrepFormatWritten(const PrepResult& res, const std::string& outDir) {
    Text t;
    // Kept as size_t to match %zu; the cast to long is only for Plural.
    size_t frames = res.swpm.frames.size();
    t.add("wrote     %s: %d vertices, %d to %d triangles, %zu %s of %d windows, %zu %s\n", outDir.c_str(),
          res.mesh.vertexCount(), res.mesh.triangleCount(), res.seq.baseTriangles, frames,
          Plural(long(frames), "frame", "frames"), res.swpm.records, res.dlod.levels.size(),
          Plural(long(res.dlod.levels.size()), "level", "levels"));
    if (!res.summary.note.empty()) t.add("note      %s\n", res.summary.note.c_str());
    return t.s;
}

std::string PrepFormatSummary(const PrepResult& res, const std::string& outDir, double seconds) {
    const PrepSummary& s = res.summary;
    Text t;
    if (s.source.empty())
        t.add("read      the built-in tank: %d vertices, %d triangles", s.inputVertices, s.inputTriangles);
    else
        t.add("read      \"%s\" (%s): %ld vertices, %ld faces", s.source.c_str(), s.read.format.c_str(),
              s.read.vertices, s.read.faces);
    t.add(", %d %s\n", s.repair.parts, Plural(s.repair.parts, "part", "parts"));
    t.add("repaired  %s\n", Repairs(s).c_str());
    if (s.fit.simplified)
        t.add("fitted    simplified first from %d to %d vertices (%d to %d triangles)%s\n", s.fit.fromVertices,
              s.fit.toVertices, s.fit.fromTriangles, s.fit.toTriangles,
              s.fit.fromVertices > PREP_MAX_VERTICES ? " to fit 16-bit indices" : " to the finest count asked for");
    t.add("size      %.4g x %.4g x %.4g (x, y, z), from (%.4g, %.4g, %.4g) to (%.4g, %.4g, %.4g); up +z",
          s.hi[0] - s.lo[0], s.hi[1] - s.lo[1], s.hi[2] - s.lo[2], s.lo[0], s.lo[1], s.lo[2], s.hi[0], s.hi[1],
          s.hi[2]);
    if (s.up != 3 || s.upAsked)
        t.add(", the file's %s (%s)", PrepUpName(s.up), s.upAsked ? "--up" : "its format's convention");
    t.add("\n");
    for (const std::string& n : s.notes) t.add("note      %s\n", n.c_str());
    t.s += PrepFormatWritten(res, outDir);
    t.add("time      %.2f s\n", seconds);
    return t.s;
}

std::string PrepFormatSummaryJson(const PrepResult& res, double seconds, const char* in) {
    const PrepSummary& s = res.summary;
    const PrepReadStats& r = s.read;
    const PrepRepairStats& p = s.repair;
    Text t;
    t.add("{\n%s  \"source\": \"%s\", \"format\": \"%s\", \"fileVertices\": %ld, \"fileFaces\": %ld,\n", in,
          s.source.empty() ? "built-in tank" : JsonText(s.source).c_str(),
          s.source.empty() ? "" : JsonText(r.format).c_str(), r.vertices, r.faces);
    t.add("%s  \"inputVertices\": %d, \"inputTriangles\": %d, \"parts\": %d,\n", in, s.inputVertices, s.inputTriangles,
          p.parts);
    t.add("%s  \"polygons\": %ld, \"polygonTriangles\": %ld, \"earClipped\": %ld, \"fanFallback\": %ld,\n", in,
          r.polygons, r.polygonTriangles, r.earClipped, r.fanFallback);
    t.add("%s  \"smallFaces\": %ld, \"degenerate\": %d, \"zeroArea\": %d, \"duplicate\": %d,\n", in, r.smallFaces,
          p.degenerate, p.zeroArea, p.duplicate);
    t.add(
        "%s  \"nonManifoldEdges\": %d, \"splitVertices\": %d, \"addedCopies\": %d, \"detached\": %d, "
        "\"lockedVertices\": %d, \"mergedCopies\": %d, \"smoothedCopies\": %d,\n",
        in, p.nonManifoldEdges, p.splitPositions, p.addedCopies, p.detached, s.lockedVertices, p.mergedCopies,
        p.smoothedCopies);
    t.add(
        "%s  \"fitted\": %s, \"fitFromVertices\": %d, \"fitToVertices\": %d, \"fitFromTriangles\": %d, "
        "\"fitToTriangles\": %d,\n",
        in, s.fit.simplified ? "true" : "false", s.fit.fromVertices, s.fit.toVertices, s.fit.fromTriangles,
        s.fit.toTriangles);
    t.add(
        "%s  \"vertices\": %d, \"finestTriangles\": %d, \"coarsestTriangles\": %d, \"frames\": %zu, "
        "\"records\": %d, \"levels\": %zu,\n",
        in, res.mesh.vertexCount(), res.mesh.triangleCount(), res.seq.baseTriangles, res.swpm.frames.size(),
        res.swpm.records, res.dlod.levels.size());
    t.add(
        "%s  \"up\": \"%s\", \"upFrom\": \"%s\", \"size\": [%.6g, %.6g, %.6g], \"boxMin\": [%.6g, %.6g, %.6g], "
        "\"boxMax\": [%.6g, %.6g, %.6g],\n",
        in, PrepUpName(s.up), s.upAsked ? "--up" : "format", s.hi[0] - s.lo[0], s.hi[1] - s.lo[1], s.hi[2] - s.lo[2],
        s.lo[0], s.lo[1], s.lo[2], s.hi[0], s.hi[1], s.hi[2]);
    std::string notes;
    for (const std::string& n : s.notes) notes += (notes.empty() ? "\"" : ", \"") + JsonText(n) + "\"";
    t.s += std::string(in) + "  \"notes\": [" + notes + "],\n";
    t.add("%s  \"note\": \"%s\",\n", in, JsonText(s.note).c_str());
    t.add("%s  \"seconds\": %.3f\n%s}", in, seconds, in);
    return t.s;
}
