/*
 * Measures a mesh file against the counts in its own header, once before a reader sees it and once
 * after. The header check picks the format from the name's ending, loads at most the first 64 KiB
 * and hands them to the parser for that format, which fills a PrepMeshFacts. Those facts carry the
 * state between the calls: the body check works from the counts, bodyStart and property sizes
 * found there, and the copying function from bodyStart and unknownLines, so the header check has
 * to run first. Sizes are estimated in long double, so huge 64-bit counts cannot wrap around.
 */
#include "tools/prep/mesh_check.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/regular_file.h"
#include "lod/format/format_io.h"

namespace {

const size_t HEADER_MAX = 65536;  // the part of a file read for its header

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// A decimal count without sign; false for anything else. Values too large for 64 bits
// saturate (they are refused by the size test anyway).
bool ParseCount(const char*& p, const char* end, uint64_t& value) {
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    // A sign is not a digit, so "-5" is refused here instead of wrapping to a huge unsigned count.
    if (p == end || !std::isdigit(static_cast<unsigned char>(*p))) return false;
    value = 0;
    // The limit leaves room for one more digit: any value up to it, times 10 plus 9, still fits in
    // 64 bits. A saturated value lies above the limit, so further digits leave it at UINT64_MAX.
    for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p)
        value = value > (UINT64_MAX - 9) / 10 ? UINT64_MAX : value * 10 + uint64_t(*p - '0');
    // The number must end at white space or at the end of the text: "12 8" gives 12 and leaves p
    // on the space, ready for the next call, while "12x" fails.
    return p == end || std::isspace(static_cast<unsigned char>(*p));
}

// Assembles the value byte by byte, so the host's byte order and the pointer's alignment do not
// matter: 01 02 00 00 gives 513. The casts come before the shifts because a top byte of 128 or
// more shifted by 24 would not fit a signed int.
uint32_t ReadLe32(const unsigned char* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Gives the bytes of a PLY scalar type under either of its spellings, or 0 for an unknown name,
// which CheckPly turns into an error.
int PlyTypeSize(const std::string& t) {
    static const struct {
        const char* name;
        int size;
    } types[] = {{"char", 1},  {"uchar", 1},   {"int8", 1},   {"uint8", 1},  {"short", 2}, {"ushort", 2},
                 {"int16", 2}, {"uint16", 2},  {"int", 4},    {"uint", 4},   {"int32", 4}, {"uint32", 4},
                 {"float", 4}, {"float32", 4}, {"double", 8}, {"float64", 8}};
    for (const auto& x : types)
        if (t == x.name) return x.size;
    return 0;
}

int CheckOff(const std::string& head, PrepMeshFacts& f, PrepError& err) {
    const size_t eol = head.find('\n');
    if (eol == std::string::npos) PREP_FAIL(err, "the OFF header has no line end");
    const size_t next = eol + 1;
    const std::string first = head.substr(0, eol);
    if (first.find("OFF") == std::string::npos) PREP_FAIL(err, "not an OFF file (no \"OFF\" on its first line)");
    const size_t off = first.find("OFF");
    const std::string prefix = first.substr(0, off);
    // Letters before "OFF" announce more values per vertex: "OFF" gives 3, "NOFF" 6 and "STNOFF" 3
    // + 3 + 2 = 8. Other letters, such as C for colours, add nothing, so this stays a minimum.
    f.vertexValues = 3 + (prefix.find('N') != std::string::npos ? 3 : 0) + (prefix.compare(0, 2, "ST") == 0 ? 2 : 0);
    f.binary = first.find("BINARY") != std::string::npos;
    uint64_t nv = 0, nf = 0;
    if (f.binary) {
        // Three 32-bit words follow the first line. The first two are read as the vertex and face
        // counts; the third is not used, but it has to be there.
        if (head.size() < next + 12) PREP_FAIL(err, "truncated: the file ends inside its header");
        const unsigned char* b = reinterpret_cast<const unsigned char*>(head.data()) + next;
        nv = ReadLe32(b);
        nf = ReadLe32(b + 4);
        // The body starts before the counts, not after them, in binary as in text.
        // PrepCheckMeshBody relies on this and adds 12 bytes or 3 numbers for them.
        f.bodyStart = (long long)(next);
    } else {
        const char* p = head.data() + next;
        const char* end = head.data() + head.size();
        if (!ParseCount(p, end, nv) || !ParseCount(p, end, nf))
            PREP_FAIL(err, "the OFF header does not give the vertex and face counts as numbers");
        f.bodyStart = (long long)(next);
    }
    f.vertices = nv;
    f.faces = nf;
    f.counted = true;
    if (nf == 0) PREP_FAIL(err, "the file holds no triangles (its header announces no faces)");
    // at least "0 0 0\n" per vertex and "0\n" per face in text, 12 and 4 bytes in binary
    const long double need = f.binary ? 12.0L * nv + 4.0L * nf : 6.0L * nv + 2.0L * nf;
    // A text header with 100 vertices and 200 faces needs 600 + 400 = 1000 bytes by this estimate.
    // A count that ParseCount saturated is far beyond any file size and is refused here as well.
    if (need > (long double)(f.size - f.bodyStart))
        PREP_FAIL(
            err,
            "the header announces %llu vertices and %llu faces, more than its %lld bytes can hold (a wrong count or a "
            "truncated file)",
            (unsigned long long)nv, (unsigned long long)nf, f.size);
    return 0;
}

int CheckPly(const std::string& head, PrepMeshFacts& f, PrepError& err) {
    const size_t endHeader = head.find("end_header");
    if (head.compare(0, 3, "ply") != 0) PREP_FAIL(err, "not a PLY file (it does not begin with \"ply\")");
    if (endHeader == std::string::npos) PREP_FAIL(err, "the PLY header has no end_header line");
    const size_t bodyLine = head.find('\n', endHeader);
    if (bodyLine == std::string::npos) PREP_FAIL(err, "truncated: the file ends inside its header");
    // The body begins right after the line feed that ends the end_header line. In a binary file
    // the next byte is already data, so being off by one would shift everything after it.
    f.bodyStart = (long long)(bodyLine + 1);
    bool format = false;
    size_t p = head.find('\n') + 1;
    for (int lineIndex = 1; p < endHeader; ++lineIndex) {
        size_t q = head.find('\n', p);
        std::string line = head.substr(p, q - p);
        p = q + 1;
        // With CR LF line ends the carriage return would otherwise stick to the last word, and
        // "1.0" in the format line would not match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> w;
        for (size_t i = 0; i < line.size();) {
            while (i < line.size() && line[i] == ' ') ++i;
            size_t j = i;
            while (j < line.size() && line[j] != ' ') ++j;
            if (j > i) w.push_back(line.substr(i, j - i));
            i = j;
        }
        // OpenMesh's header parser trusts the header's shape, so only the shape it expects gets past
        if (w.empty() || w[0] == "comment" || w[0] == "obj_info") continue;
        if (w[0] == "format") {
            // Exactly one format line is accepted, since the sizes computed below depend on
            // whether the body is text or binary.
            if (format || w.size() != 3 || w[2] != "1.0" ||
                (w[1] != "ascii" && w[1] != "binary_little_endian" && w[1] != "binary_big_endian"))
                PREP_FAIL(err, "the PLY header's format line is not one this reader knows: \"%s\"", line.c_str());
            format = true;
            f.binary = w[1] != "ascii";
            f.bigEndian = w[1] == "binary_big_endian";
        } else if (w[0] == "element") {
            PrepPlyElement e;
            if (w.size() != 3)
                PREP_FAIL(err, "PLY header line \"%s\" is not an element's name and count", line.c_str());
            e.name = w[1];
            const char* c = w[2].c_str();
            if (!ParseCount(c, c + w[2].size(), e.count))
                PREP_FAIL(err, "the count of PLY element \"%s\" is not a number", w[1].c_str());
            f.elements.push_back(e);
        } else if (w[0] == "property") {
            // A property belongs to the element announced last, so without one there would be
            // nothing for back() to refer to.
            if (f.elements.empty()) PREP_FAIL(err, "the PLY header has a property before any element");
            PrepPlyProperty pr;
            // A list has five words, "property list uchar int vertex_indices", and a single value
            // three, "property float x". That is why the value's type is word 3 in one case and
            // word 1 in the other.
            pr.list = w.size() == 5 && w[1] == "list";
            if (w.size() != (pr.list ? 5u : 3u))
                PREP_FAIL(err, "PLY header line \"%s\" is not a property's type and name", line.c_str());
            pr.countSize = pr.list ? PlyTypeSize(w[2]) : 0;
            pr.size = PlyTypeSize(w[pr.list ? 3 : 1]);
            pr.name = w.back();
            const std::string& type = w[pr.list ? 3 : 1];
            pr.real = type == "float" || type == "float32" || type == "double" || type == "float64";
            if (pr.size == 0 || (pr.list && pr.countSize == 0))
                PREP_FAIL(err, "PLY property \"%s\" has a type this reader does not know", line.c_str());
            // Marks the list whose lengths the body check can take from the reader's face corners.
            // Lengths of other lists stay unknown to it.
            pr.corners =
                pr.list && f.elements.back().name == "face" && (w[4] == "vertex_indices" || w[4] == "vertex_index");
            f.elements.back().properties.push_back(pr);
        } else {
            // an exporter's note without the "comment" keyword, as readers in wide use take it
            f.unknownLines.push_back(lineIndex);
            f.warnings.push_back("PLY header line " + std::to_string(lineIndex + 1) + " \"" + line +
                                 "\" has no keyword; read as a comment");
        }
    }
    if (!format) PREP_FAIL(err, "the PLY header has no format line");
    bool faces = false;
    for (const PrepPlyElement& e : f.elements) faces = faces || (e.name == "face" && e.count > 0);
    if (!faces) PREP_FAIL(err, "the file holds no triangles (its header announces no faces)");
    long double need = 0;
    for (const PrepPlyElement& e : f.elements) {
        long double per = 0;
        // A list may be empty, so in binary just its count is certain: x, y and z as floats make
        // 12 bytes per vertex, a uchar-counted index list 1 byte per face. In text a value takes a
        // digit and a separator, hence 2.
        for (const PrepPlyProperty& pr : e.properties) per += f.binary ? (pr.list ? pr.countSize : pr.size) : 2;
        need += per * e.count;
        // The separate test of the count catches an element without properties, which adds nothing
        // to need however large its count is.
        if (e.count > uint64_t(f.size) || need > (long double)(f.size - f.bodyStart))
            PREP_FAIL(err,
                      "the header announces %llu of element \"%s\", more than its %lld bytes can hold (a wrong count "
                      "or a truncated file)",
                      (unsigned long long)e.count, e.name.c_str(), f.size);
        if (e.name == "vertex") f.vertices = e.count;
        if (e.name == "face") f.faces = e.count;
    }
    f.counted = true;
    return 0;
}

// Tells binary from text STL by length first, because a binary file may begin with "solid" too.
// The binary form is 80 bytes of header, a 4-byte count and 50 bytes per triangle, so 12 triangles
// make exactly 684 bytes. Text files, and names ending in .stla, leave counted false.
int CheckStl(const char* path, const std::string& head, PrepMeshFacts& f, PrepError& err) {
    const std::string name(path);
    if (EndsWith(name, ".stla")) return 0;
    if (f.size >= 84) {
        const uint32_t n = ReadLe32(reinterpret_cast<const unsigned char*>(head.data()) + 80);
        if ((long double)f.size == 84.0L + 50.0L * n) {
            f.binary = true;
            f.faces = n;
            f.counted = true;
            return 0;
        }
        size_t i = 0;
        while (i < head.size() && std::isspace(static_cast<unsigned char>(head[i]))) ++i;
        // A file of the wrong length passes as text if it starts with "solid" and has no zero byte
        // in its first 4096 bytes. The ending .stlb rules text out.
        const bool text = !EndsWith(name, ".stlb") && strncasecmp(head.c_str() + i, "solid", 5) == 0 &&
                          std::memchr(head.data(), 0, std::min<size_t>(head.size(), 4096)) == nullptr;
        if (!text)
            PREP_FAIL(err,
                      "a binary STL whose header announces %u triangles (%.0Lf bytes), but the file has %lld bytes "
                      "(truncated or damaged)",
                      n, 84.0L + 50.0L * n, f.size);
        return 0;
    }
    if (EndsWith(name, ".stlb")) PREP_FAIL(err, "the file is shorter than a binary STL header");
    return 0;
}

// Counts the numbers (white-space separated words) from `start` to the end.
int CountWords(const char* path, long long start, uint64_t& words, PrepError& err) {
    ScopedFile file(std::fopen(path, "rb"));
    if (!file) PREP_FAIL(err, "cannot open: %s", std::strerror(errno));
    if (std::fseek(file.file, long(start), SEEK_SET) != 0) PREP_FAIL(err, "cannot seek: %s", std::strerror(errno));
    words = 0;
    // Kept across buffers, so that a number split between two reads is counted once.
    bool inWord = false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), file.file)) > 0)
        for (size_t i = 0; i < n; ++i) {
            const bool space = std::isspace(static_cast<unsigned char>(buf[i])) != 0;
            if (!space && !inWord) ++words;
            inWord = !space;
        }
    return 0;
}

}  // namespace

int PrepCheckMeshHeader(const char* path, PrepMeshFacts& f, PrepError& err) {
    f = PrepMeshFacts();
    const std::string name(path);
    if (EndsWith(name, ".obj")) {
        f.format = PREP_MESH_OBJ;
        f.formatName = "OBJ";
    } else if (EndsWith(name, ".off")) {
        f.format = PREP_MESH_OFF;
        f.formatName = "OFF";
    } else if (EndsWith(name, ".ply")) {
        f.format = PREP_MESH_PLY;
        f.formatName = "PLY";
    } else if (EndsWith(name, ".stl") || EndsWith(name, ".stla") || EndsWith(name, ".stlb")) {
        f.format = PREP_MESH_STL;
        f.formatName = "STL";
    } else {
        PREP_FAIL(err, "unknown format (the name must end in .obj, .off, .ply or .stl)");
    }
    uint64_t size = 0;
    bool notRegular = false;
    ScopedFile file(OpenRegularFile(path, "rb", &size, &notRegular));
    if (notRegular) PREP_FAIL(err, "not a regular file");
    if (!file) PREP_FAIL(err, "cannot open: %s", std::strerror(errno));
    f.size = (long long)size;
    if (f.size == 0) PREP_FAIL(err, "the file is empty");
    std::string head(std::min<size_t>(size_t(f.size), HEADER_MAX), '\0');
    // Shrinks the string to what was really read, so the parsers do not take the zero filling for
    // file content.
    head.resize(std::fread(&head[0], 1, head.size(), file.file));
    switch (f.format) {
    case PREP_MESH_OFF: return CheckOff(head, f, err);
    case PREP_MESH_PLY: return CheckPly(head, f, err);
    case PREP_MESH_STL: return CheckStl(path, head, f, err);
    case PREP_MESH_OBJ: break;
    }
    return 0;
}

int PrepCheckMeshBody(const char* path, const PrepMeshFacts& f, uint64_t verticesRead,
                      const std::vector<uint32_t>& faceCorners, PrepError& err) {
    // OBJ and text STL announce no counts to compare with, and a binary STL has already been
    // measured to the byte.
    if (!f.counted || f.format == PREP_MESH_STL) return 0;
    if (verticesRead < f.vertices)
        PREP_FAIL(err, "truncated: the file ends after %llu of the %llu vertices its header announces",
                  (unsigned long long)verticesRead, (unsigned long long)f.vertices);
    if (faceCorners.size() < f.faces)
        PREP_FAIL(err, "truncated: the file ends after %zu of the %llu faces its header announces", faceCorners.size(),
                  (unsigned long long)f.faces);
    // the least the file must hold for what was read: numbers in text, bytes in binary
    long double need = 0;
    if (f.format == PREP_MESH_OFF) {
        // For a cube of 8 plain vertices and 6 quads, binary needs 12 + 96 + 6 * 20 = 228 bytes
        // and text 3 + 24 + 6 * 5 = 57 numbers. The 1 added per face is its corner count.
        need = f.binary ? 12.0L + 4.0L * f.vertexValues * f.vertices : 3.0L + f.vertexValues * (long double)f.vertices;
        for (uint32_t k : faceCorners) need += f.binary ? 4.0L * (1 + k) : 1.0L + k;
    } else {
        for (const PrepPlyElement& e : f.elements)
            for (const PrepPlyProperty& pr : e.properties) {
                const long double count = f.binary ? pr.countSize : 1;
                const long double item = f.binary ? pr.size : 1;
                if (!pr.list) {
                    // One value per element, in bytes or in numbers.
                    need += item * e.count;
                } else if (pr.corners && faceCorners.size() == e.count) {
                    // With a uchar count and int indices a triangle takes 1 + 4 * 3 = 13 bytes, or
                    // 4 numbers in text.
                    for (uint32_t k : faceCorners) need += count + item * k;
                } else {
                    // The items' number is not known here, so just the list's count is added and
                    // need remains a minimum.
                    need += count * e.count;
                }
            }
    }
    if (f.binary) {
        if (need > (long double)(f.size - f.bodyStart))
            PREP_FAIL(err, "truncated: its vertices and faces need %.0Lf bytes after the header, the file has %lld",
                      need, f.size - f.bodyStart);
        return 0;
    }
    uint64_t words = 0;
    if (CountWords(path, f.bodyStart, words, err)) return 1;
    if ((long double)words < need)
        PREP_FAIL(err, "truncated: its vertices and faces need %.0Lf numbers after the header, the file holds %llu",
                  need, (unsigned long long)words);
    return 0;
}

int PrepCopyWithCommentLines(const char* path, const PrepMeshFacts& f, std::string& copy, PrepError& err) {
    copy.clear();
    ScopedFile in(OpenRegularFile(path, "rb"));
    if (!in) PREP_FAIL(err, "cannot open: %s", std::strerror(errno));
    char name[] = "/tmp/lodprep_XXXXXX.ply";
    // The 4 is the length of ".ply", which mkstemps leaves in place after the random part.
    // PrepCheckMeshHeader goes by that ending, so the copy must keep it.
    const int fd = mkstemps(name, 4);
    if (fd < 0) PREP_FAIL(err, "cannot make a temporary copy of the file: %s", std::strerror(errno));
    ScopedFile out(fdopen(fd, "wb"));
    if (!out) {
        // The stream did not take over the descriptor, so it has to be closed by hand.
        close(fd);
        std::remove(name);
        PREP_FAIL(err, "cannot make a temporary copy of the file: %s", std::strerror(errno));
    }
    copy = name;
    std::string head(size_t(f.bodyStart), '\0');
    bool ok = std::fread(&head[0], 1, head.size(), in.file) == head.size();
    std::string fixed;
    size_t p = 0;
    for (int line = 0; ok && p < head.size(); ++line) {
        // Without a line feed find gives npos, and the last byte of the header then ends the line.
        const size_t q = std::min(head.find('\n', p), head.size() - 1);
        // Putting the keyword in front turns "made by x" into "comment made by x". The header
        // grows by 8 bytes per such line, so bodyStart holds for the original file, not for the
        // copy.
        if (std::find(f.unknownLines.begin(), f.unknownLines.end(), line) != f.unknownLines.end()) fixed += "comment ";
        fixed.append(head, p, q + 1 - p);
        p = q + 1;
    }
    ok = ok && std::fwrite(fixed.data(), 1, fixed.size(), out.file) == fixed.size();
    char buf[65536];
    size_t n;
    while (ok && (n = std::fread(buf, 1, sizeof(buf), in.file)) > 0) ok = std::fwrite(buf, 1, n, out.file) == n;
    // Flushing here brings out write errors still held back by buffering, such as a full disk,
    // while the copy can still be removed and its name cleared.
    ok = ok && !std::ferror(in.file) && std::fflush(out.file) == 0;
    if (!ok) {
        std::remove(name);
        copy.clear();
        PREP_FAIL(err, "cannot make a temporary copy of the file: %s", std::strerror(errno));
    }
    return 0;
}
