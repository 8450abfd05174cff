#include "tools/prep/mesh_openmesh.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <OpenMesh/Core/IO/IOManager.hh>
#include <OpenMesh/Core/IO/importer/ImporterT.hh>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <OpenMesh/Core/System/omstream.hh>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace {

typedef OpenMesh::PolyMesh_ArrayKernelT<> Poly;

// Takes the reader's vertices into a mesh and its faces, untouched, into a list of its
// own: OpenMesh's importer would refuse faces with a bad corner silently and give
// non-manifold faces new vertices, where this tool wants to see and count them. Face,
// edge and halfedge attributes are not needed and go nowhere; a vertex attribute for a
// vertex the file does not have (a reader passes on a face's numbers unchecked) is
// dropped instead of being written past the end.
class CFaceImporter : public OpenMesh::IO::ImporterT<Poly> {
public:
    typedef OpenMesh::IO::ImporterT<Poly> Base;
    typedef OpenMesh::VertexHandle VH;
    typedef OpenMesh::HalfedgeHandle HH;
    typedef OpenMesh::FaceHandle FH;
    typedef OpenMesh::Attributes::StatusInfo Status;

    explicit CFaceImporter(Poly& m) : Base(m), m_mesh(m) {}

    std::vector<uint32_t> m_corners;  // per face: the number of corners the reader gave
    std::vector<int> m_faceStart;     // per face: its first corner in `m_vertexOf`
    std::vector<int> m_vertexOf;

    FH add_face(const VHandles& v) override {
        m_corners.push_back(uint32_t(v.size()));
        m_faceStart.push_back(int(m_vertexOf.size()));
        for (auto h : v) m_vertexOf.push_back(h.idx());
        return FH(int(m_corners.size()) - 1);
    }
    FH add_face(HH) override { return FH(); }
    HH add_edge(VH, VH) override { return HH(); }
    void reserve(unsigned int, unsigned int, unsigned int) override {}  // never by a header's word
    size_t n_faces() const override { return m_corners.size(); }
    size_t n_edges() const override { return 0; }

    void set_point(VH v, const OpenMesh::Vec3f& p) override {
        if (has(v)) Base::set_point(v, p);
    }
    void set_normal(VH v, const OpenMesh::Vec3f& n) override {
        if (has(v)) Base::set_normal(v, n);
    }
    void set_normal(VH v, const OpenMesh::Vec3d& n) override {
        if (has(v)) Base::set_normal(v, n);
    }
    void set_color(VH, const OpenMesh::Vec4uc&) override {}
    void set_color(VH, const OpenMesh::Vec3uc&) override {}
    void set_color(VH, const OpenMesh::Vec4f&) override {}
    void set_color(VH, const OpenMesh::Vec3f&) override {}
    void set_texcoord(VH, const OpenMesh::Vec2f&) override {}
    void set_texcoord(VH, const OpenMesh::Vec3f&) override {}
    void set_status(VH, const Status&) override {}
    void set_halfedge(VH, HH) override {}

    void set_next(HH, HH) override {}
    void set_face(HH, FH) override {}
    void set_texcoord(HH, const OpenMesh::Vec2f&) override {}
    void set_texcoord(HH, const OpenMesh::Vec3f&) override {}
    void set_status(HH, const Status&) override {}
    void set_color(OpenMesh::EdgeHandle, const OpenMesh::Vec4uc&) override {}
    void set_color(OpenMesh::EdgeHandle, const OpenMesh::Vec3uc&) override {}
    void set_color(OpenMesh::EdgeHandle, const OpenMesh::Vec4f&) override {}
    void set_color(OpenMesh::EdgeHandle, const OpenMesh::Vec3f&) override {}
    void set_status(OpenMesh::EdgeHandle, const Status&) override {}

    void set_normal(FH, const OpenMesh::Vec3f&) override {}
    void set_normal(FH, const OpenMesh::Vec3d&) override {}
    void set_color(FH, const OpenMesh::Vec3uc&) override {}
    void set_color(FH, const OpenMesh::Vec4uc&) override {}
    void set_color(FH, const OpenMesh::Vec3f&) override {}
    void set_color(FH, const OpenMesh::Vec4f&) override {}
    void set_status(FH, const Status&) override {}
    void add_face_texcoords(FH, VH, const std::vector<OpenMesh::Vec2f>&) override {}
    void add_face_texcoords(FH, VH, const std::vector<OpenMesh::Vec3f>&) override {}
    void set_face_texindex(FH, int) override {}
    void request_face_texcoords2D() override {}
    void add_texture_information(int, std::string) override {}

private:
    bool has(VH v) const { return v.idx() >= 0 && size_t(v.idx()) < m_mesh.n_vertices(); }
    Poly& m_mesh;
};

int ReadWithOpenMesh(const char* path, CFaceImporter& imp, OpenMesh::IO::Options& opt, bool& outOfMemory,
                     PrepError& err) {
    static bool quiet = false;
    if (!quiet) {
        // the readers' own chatter ("ImporterT: ...") would only repeat what is reported
        omerr().disable();
        omlog().disable();
        omout().disable();
        quiet = true;
    }
    try {
        if (!OpenMesh::IO::IOManager().read(path, imp, opt))
            PREP_FAIL(err, "the reader refused the file (not a valid file of its kind)");
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        PREP_FAIL(err, "memory ran out while reading (the file's counts are larger than it is)");
    } catch (const std::exception& e) {
        PREP_FAIL(err, "the reader failed: %s", e.what());
    } catch (...) {
        PREP_FAIL(err, "the reader failed");
    }
    return 0;
}

// Reads in this process: the reader's result, the vertices and the faces into `raw`.
int ReadHere(const char* path, PrepRawMesh& raw, PrepError& err) {
    Poly in;
    in.request_vertex_normals();
    CFaceImporter imp(in);
    OpenMesh::IO::Options opt = OpenMesh::IO::Options::VertexNormal;
    const int result = ReadWithOpenMesh(path, imp, opt, raw.outOfMemory, err);
    raw.normals = opt.check(OpenMesh::IO::Options::VertexNormal);
    raw.pos.reserve(3 * in.n_vertices());
    for (auto v : in.vertices())
        for (int i = 0; i < 3; ++i) raw.pos.push_back(in.point(v)[i]);
    if (raw.normals)
        for (auto v : in.vertices())
            for (int i = 0; i < 3; ++i) raw.nrm.push_back(in.normal(v)[i]);
    raw.corners = imp.m_corners;
    raw.vertexOf = imp.m_vertexOf;
    return result;
}

// The child's message: result, error text, normals flag, then the four arrays, each
// with its length first.
template <typename T>
void Put(std::string& out, const std::vector<T>& v) {
    const uint64_t n = v.size();
    out.append(reinterpret_cast<const char*>(&n), 8);
    if (n) out.append(reinterpret_cast<const char*>(v.data()), n * sizeof(T));
}

template <typename T>
bool Take(const std::string& in, size_t& at, std::vector<T>& v) {
    uint64_t n = 0;
    if (in.size() - at < 8) return false;
    std::memcpy(&n, in.data() + at, 8);
    at += 8;
    if (n > (in.size() - at) / sizeof(T)) return false;
    v.resize(size_t(n));
    if (n) std::memcpy(v.data(), in.data() + at, size_t(n) * sizeof(T));
    at += size_t(n) * sizeof(T);
    return true;
}

std::string Pack(int result, const PrepError& err, const PrepRawMesh& raw) {
    std::string out;
    const int32_t r = result;
    out.append(reinterpret_cast<const char*>(&r), 4);
    out.append(err.text, sizeof(err.text));
    out.push_back(char((raw.normals ? 1 : 0) | (raw.outOfMemory ? 2 : 0)));
    Put(out, raw.pos);
    Put(out, raw.nrm);
    Put(out, raw.corners);
    Put(out, raw.vertexOf);
    return out;
}

bool Unpack(const std::string& in, int& result, PrepError& err, PrepRawMesh& raw) {
    if (in.size() < 4 + sizeof(err.text) + 1) return false;
    int32_t r = 0;
    std::memcpy(&r, in.data(), 4);
    result = r;
    std::memcpy(err.text, in.data() + 4, sizeof(err.text));
    err.text[sizeof(err.text) - 1] = '\0';
    raw.normals = (in[4 + sizeof(err.text)] & 1) != 0;
    raw.outOfMemory = (in[4 + sizeof(err.text)] & 2) != 0;
    size_t at = 4 + sizeof(err.text) + 1;
    if (!Take(in, at, raw.pos) || !Take(in, at, raw.nrm) || !Take(in, at, raw.corners) || !Take(in, at, raw.vertexOf))
        return false;
    uint64_t corners = 0;
    for (uint32_t c : raw.corners) corners += c;
    return at == in.size() && corners == raw.vertexOf.size() && raw.pos.size() % 3 == 0 &&
           (raw.nrm.empty() || raw.nrm.size() == raw.pos.size());
}

bool WriteAll(int fd, const std::string& data) {
    for (size_t at = 0; at < data.size();) {
        const ssize_t n = write(fd, data.data() + at, data.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += size_t(n);
    }
    return true;
}

// A reader trusts the counts inside a file too (a face of four billion corners): the
// child may take 1 GiB and 64 bytes per byte of the file beyond what it maps already,
// so that such a file ends in an allocation failure instead of exhausting the machine.
void LimitMemory(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return;
    unsigned long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages == 0) return;
    const unsigned long long mapped = pages * (unsigned long long)sysconf(_SC_PAGESIZE);
    const unsigned long long budget = (1ull << 30) + 64ull * (unsigned long long)st.st_size;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0) return;
    const rlim_t want = rlim_t(mapped + budget);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= want) return;
    limit.rlim_cur = want;
    setrlimit(RLIMIT_AS, &limit);
}

// Bounds the reading child's processor time: some malformed files send the reader into a
// loop that never ends. Reading runs at many megabytes a second, so ten seconds plus one a
// megabyte of file is far beyond any file that reads.
constexpr rlim_t READ_CPU_SECONDS_BASE = 10;

rlim_t ReadCpuSeconds(const char* path) {
    struct stat st;
    const unsigned long long megabytes = stat(path, &st) == 0 ? (unsigned long long)st.st_size >> 20 : 0;
    return READ_CPU_SECONDS_BASE + rlim_t(megabytes);
}

void LimitTime(const char* path) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_CPU, &limit) != 0) return;
    const rlim_t want = ReadCpuSeconds(path);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= want) return;
    limit.rlim_cur = want;
    setrlimit(RLIMIT_CPU, &limit);
}

}  // namespace

int PrepReadRaw(const char* path, PrepRawMesh& raw, PrepError& err) {
    raw = PrepRawMesh();
    int fds[2];
    if (pipe(fds) != 0) return ReadHere(path, raw, err);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return ReadHere(path, raw, err);
    }
    if (child == 0) {
        close(fds[0]);
        // an assertion's or a crash's words would be a second message: the parent says what happened
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDERR_FILENO);
        // and a crash ends the child plainly, past any handler the process installed
        for (int sig : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(sig, SIG_DFL);
        LimitMemory(path);
        LimitTime(path);
        PrepError childErr;
        int result = 1;
        std::string message;
        try {
            result = ReadHere(path, raw, childErr);
            message = Pack(result, childErr, raw);
        } catch (...) {
            _exit(3);  // no room for the message itself
        }
        _exit(WriteAll(fds[1], message) ? 0 : 4);
    }
    close(fds[1]);
    std::string message;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buf, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    raw.stopped = WIFSIGNALED(status);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        PREP_FAIL(err, "the reader did not finish the file within %lu s of processor time: it is malformed",
                  static_cast<unsigned long>(ReadCpuSeconds(path)));
    if (WIFSIGNALED(status))
        PREP_FAIL(err, "the reader crashed on the file (%s): it is malformed", strsignal(WTERMSIG(status)));
    int result = 1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !Unpack(message, result, err, raw)) {
        raw = PrepRawMesh();
        PREP_FAIL(err, "the reader ran out of memory or failed on the file");
    }
    return result;
}
