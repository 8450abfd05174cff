#include "tools/prep/mesh_values.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/regular_file.h"
#include "lod/format/format_io.h"

namespace {

// Lines of a text file, whatever their ends (LF, CR LF or a lone CR), numbered from 1.
struct LineReader {
    FILE* file = nullptr;
    long number = 0;
    bool next(std::string& line) {
        line.clear();
        int c = std::getc(file);
        if (c == EOF) return false;
        ++number;
        for (; c != EOF && c != '\n' && c != '\r'; c = std::getc(file)) line.push_back(char(c));
        if (c == '\r') {
            c = std::getc(file);
            if (c != '\n' && c != EOF) std::ungetc(c, file);
        }
        return true;
    }
    // The line just read is the file's last and has no line end (a file cut short there).
    bool cutShort() {
        const int c = std::getc(file);
        if (c == EOF) return true;
        std::ungetc(c, file);
        return false;
    }
};

std::vector<std::string> Words(const std::string& line, size_t from = 0) {
    std::vector<std::string> w;
    for (size_t i = from; i < line.size();) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t j = i;
        while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
        if (j > i) w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

// A decimal real: optional sign, digits with an optional point (at least one digit),
// optional exponent. Nothing else (no hex, no "nan" or "inf") is one.
bool IsDecimal(const std::string& s) {
    size_t i = 0, digits = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++digits;
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t e = 0;
        for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) ++e;
        if (e == 0) return false;
    }
    return i == s.size();
}

// The first three words from `first` are coordinates; fails naming the line. On the last
// line of a file cut short, a missing or partly written last number is left to the check
// of an early end (tools/mesh_check.h).
int CheckTextCoordinates(const std::vector<std::string>& w, size_t first, LineReader& in, PrepError& err) {
    const long line = in.number;
    if (w.size() < first + 3) {
        if (in.cutShort()) return 0;
        PREP_FAIL(err, "line %ld: a vertex needs three coordinates, the line has %zu", line,
                  w.size() > first ? w.size() - first : 0);
    }
    for (size_t k = first; k < first + 3; ++k) {
        if (!IsDecimal(w[k]) && k + 1 == w.size() && in.cutShort()) return 0;
        if (!IsDecimal(w[k])) PREP_FAIL(err, "line %ld: coordinate \"%s\" is not a number", line, w[k].c_str());
        const double v = std::strtod(w[k].c_str(), nullptr);
        if (!std::isfinite(v) || !std::isfinite(float(v)))
            PREP_FAIL(err, "line %ld: coordinate %s is not finite in single precision", line, w[k].c_str());
    }
    return 0;
}

int CheckObj(FILE* file, PrepError& err) {
    LineReader in{file};
    std::string line;
    long vertices = 0;
    while (in.next(line)) {
        const std::vector<std::string> w = Words(line);
        if (w.empty() || w[0] != "v") continue;
        if (CheckTextCoordinates(w, 1, in, err)) return 1;
        ++vertices;
    }
    // the faces, in the file's own numbers
    std::rewind(file);
    in = LineReader{file};
    long before = 0;
    while (in.next(line)) {
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        if (w[0] == "v") ++before;
        if (w[0] != "f") continue;
        for (size_t k = 1; k < w.size(); ++k) {
            const std::string corner = w[k].substr(0, w[k].find('/'));
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(corner.c_str(), &end, 10);
            // the reader would drop such a face without a word
            if (corner.empty() || *end)
                PREP_FAIL(err, "line %ld: face corner \"%s\" is not a vertex number", in.number, w[k].c_str());
            if (errno == ERANGE)
                PREP_FAIL(err, "line %ld: face corner %s is beyond any vertex number", in.number, corner.c_str());
            if (n == 0)
                PREP_FAIL(err, "line %ld: face names vertex 0; vertices are numbered from 1 (the file has %ld)",
                          in.number, vertices);
            if (n > vertices)
                PREP_FAIL(err, "line %ld: face names vertex %ld, which the file does not have (it has %ld)", in.number,
                          n, vertices);
            if (n < 0 && -n > before)
                PREP_FAIL(err, "line %ld: face names vertex %ld, but only %ld vertices come before it", in.number, n,
                          before);
        }
    }
    return 0;
}

// Text STL: every "vertex" line.
int CheckStlText(FILE* file, PrepError& err) {
    LineReader in{file};
    std::string line;
    while (in.next(line)) {
        const std::vector<std::string> w = Words(line);
        if (!w.empty() && w[0] == "vertex" && CheckTextCoordinates(w, 1, in, err)) return 1;
    }
    return 0;
}

// Text OFF: the counts line after the first, then one vertex a line (blank and # lines skipped).
int CheckOffText(FILE* file, uint64_t vertices, PrepError& err) {
    LineReader in{file};
    std::string line;
    bool counts = false;
    in.next(line);  // the OFF line
    for (uint64_t v = 0; v < vertices && in.next(line);) {
        const std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        if (!counts) {
            counts = true;
            continue;
        }
        if (CheckTextCoordinates(w, 0, in, err)) return 1;
        ++v;
    }
    return 0;
}

bool ReadExactly(FILE* file, void* to, size_t n) { return std::fread(to, 1, n, file) == n; }

uint64_t Unsigned(const unsigned char* b, int size, bool bigEndian) {
    uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= uint64_t(b[bigEndian ? size - 1 - i : i]) << (8 * i);
    return v;
}

double Real(const unsigned char* b, int size, bool bigEndian) {
    const uint64_t bits = Unsigned(b, size, bigEndian);
    if (size == 4) {
        const uint32_t b32 = uint32_t(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        return f;
    }
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

bool IsCoordinate(const PrepPlyProperty& pr) { return pr.name == "x" || pr.name == "y" || pr.name == "z"; }

// One element's records in a PLY file, binary or text: the vertex element's coordinates
// are checked, any other element is only read past.
int WalkPlyElement(FILE* file, const PrepMeshFacts& f, const PrepPlyElement& e, LineReader& text, PrepError& err) {
    const bool vertex = e.name == "vertex";
    std::string line;
    unsigned char b[8];
    for (uint64_t r = 0; r < e.count; ++r) {
        if (!f.binary) {
            if (!text.next(line)) return 0;  // an early end is the body check's to tell
            if (!vertex) continue;
            const std::vector<std::string> w = Words(line);
            size_t at = 0;
            for (const PrepPlyProperty& pr : e.properties) {
                if (at >= w.size())
                    PREP_FAIL(err, "line %ld: vertex %llu has fewer values than its properties", text.number,
                              (unsigned long long)r);
                if (pr.list) {
                    at += 1 + size_t(std::strtoul(w[at].c_str(), nullptr, 10));
                    continue;
                }
                if (IsCoordinate(pr) && pr.real) {
                    if (CheckTextCoordinates({w[at], "0", "0"}, 0, text, err)) return 1;
                }
                ++at;
            }
            continue;
        }
        for (const PrepPlyProperty& pr : e.properties) {
            if (pr.list) {
                if (!ReadExactly(file, b, size_t(pr.countSize))) return 0;
                const uint64_t n = Unsigned(b, pr.countSize, f.bigEndian);
                if (n > uint64_t(f.size) || std::fseek(file, long(n * uint64_t(pr.size)), SEEK_CUR) != 0) return 0;
                continue;
            }
            if (!ReadExactly(file, b, size_t(pr.size))) return 0;
            if (vertex && pr.real && IsCoordinate(pr)) {
                const double v = Real(b, pr.size, f.bigEndian);
                if (!std::isfinite(v) || !std::isfinite(float(v)))
                    PREP_FAIL(err, "vertex %llu has a non-finite coordinate (%s = %g)", (unsigned long long)r,
                              pr.name.c_str(), v);
            }
        }
    }
    return 0;
}

int CheckPly(FILE* file, const PrepMeshFacts& f, PrepError& err) {
    LineReader text{file};
    if (f.binary) {
        if (std::fseek(file, long(f.bodyStart), SEEK_SET) != 0) return 0;
    } else {
        // the text reader counts lines from the file's start
        std::string line;
        while (std::ftell(file) < f.bodyStart && text.next(line)) {
        }
    }
    for (const PrepPlyElement& e : f.elements) {
        if (WalkPlyElement(file, f, e, text, err)) return 1;
        if (e.name == "vertex") return 0;
    }
    return 0;
}

// Fixed-size binary records of `stride` bytes from `start`: binary OFF vertices (the
// coordinates first) or, with `stl`, binary STL triangles (a normal, three corners, two
// attribute bytes).
int CheckBinaryFloats(FILE* file, long long start, uint64_t records, size_t stride, bool stl, PrepError& err) {
    if (std::fseek(file, long(start), SEEK_SET) != 0) return 0;
    std::vector<unsigned char> rec(stride);
    const int corners = stl ? 3 : 1;
    for (uint64_t r = 0; r < records; ++r) {
        if (!ReadExactly(file, rec.data(), stride)) return 0;
        for (int k = 0; k < corners; ++k)
            for (int i = 0; i < 3; ++i) {
                float v;
                std::memcpy(&v, rec.data() + 4 * ((stl ? 3 + 3 * k : 0) + i), 4);
                if (std::isfinite(v)) continue;
                if (stl)
                    PREP_FAIL(err, "triangle %llu, corner %d has a non-finite coordinate (%g)",
                              (unsigned long long)r + 1, k + 1, double(v));
                PREP_FAIL(err, "vertex %llu has a non-finite coordinate (%g)", (unsigned long long)r, double(v));
            }
    }
    return 0;
}

}  // namespace

int PrepCheckMeshValues(const char* path, const PrepMeshFacts& f, PrepError& err) {
    ScopedFile file(OpenRegularFile(path, "rb"));
    if (!file) PREP_FAIL(err, "cannot open: %s", std::strerror(errno));
    switch (f.format) {
    case PREP_MESH_OBJ: return CheckObj(file.file, err);
    case PREP_MESH_PLY: return CheckPly(file.file, f, err);
    case PREP_MESH_OFF:
        if (f.binary)
            return CheckBinaryFloats(file.file, f.bodyStart + 12, f.vertices, 4 * size_t(f.vertexValues), false, err);
        return CheckOffText(file.file, f.vertices, err);
    case PREP_MESH_STL:
        if (f.binary) return CheckBinaryFloats(file.file, 84, f.faces, 50, true, err);
        return CheckStlText(file.file, err);
    }
    return 0;
}
