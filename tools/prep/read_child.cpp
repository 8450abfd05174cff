#include "tools/prep/read_child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// The child's message: result, error text, flags, the up axis, then the arrays and the
// format's name, each with its length first, the file's four counts, and the notes.
template <typename T>
void Put(std::string& out, const T* data, uint64_t n) {
    out.append(reinterpret_cast<const char*>(&n), 8);
    if (n) out.append(reinterpret_cast<const char*>(data), n * sizeof(T));
}
template <typename T>
void Put(std::string& out, const std::vector<T>& v) {
    Put(out, v.data(), v.size());
}
void Put(std::string& out, const std::string& s) { Put(out, s.data(), s.size()); }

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
bool Take(const std::string& in, size_t& at, std::string& s) {
    std::vector<char> v;
    if (!Take(in, at, v)) return false;
    s.assign(v.begin(), v.end());
    return true;
}

std::string Pack(int result, const PrepError& err, const PrepRawMesh& raw) {
    std::string out;
    const int32_t r = result, up = raw.up;
    out.append(reinterpret_cast<const char*>(&r), 4);
    out.append(err.text, sizeof(err.text));
    out.push_back(char((raw.normals ? 1 : 0) | (raw.outOfMemory ? 2 : 0)));
    out.append(reinterpret_cast<const char*>(&up), 4);
    Put(out, raw.pos);
    Put(out, raw.nrm);
    Put(out, raw.corners);
    Put(out, raw.vertexOf);
    Put(out, raw.format);
    const uint64_t counts[4] = {raw.fileVertices, raw.fileFaces, raw.filePolygons, raw.polygonTriangles};
    out.append(reinterpret_cast<const char*>(counts), sizeof(counts));
    const uint64_t notes = raw.notes.size();
    out.append(reinterpret_cast<const char*>(&notes), 8);
    for (const std::string& n : raw.notes) Put(out, n);
    return out;
}

bool Unpack(const std::string& in, int& result, PrepError& err, PrepRawMesh& raw) {
    const size_t head = 4 + sizeof(err.text) + 1 + 4;
    if (in.size() < head) return false;
    int32_t r = 0, up = 0;
    std::memcpy(&r, in.data(), 4);
    result = r;
    std::memcpy(err.text, in.data() + 4, sizeof(err.text));
    err.text[sizeof(err.text) - 1] = '\0';
    raw.normals = (in[4 + sizeof(err.text)] & 1) != 0;
    raw.outOfMemory = (in[4 + sizeof(err.text)] & 2) != 0;
    std::memcpy(&up, in.data() + 4 + sizeof(err.text) + 1, 4);
    raw.up = up;
    size_t at = head;
    if (!Take(in, at, raw.pos) || !Take(in, at, raw.nrm) || !Take(in, at, raw.corners) || !Take(in, at, raw.vertexOf) ||
        !Take(in, at, raw.format))
        return false;
    uint64_t counts[4];
    if (in.size() - at < sizeof(counts)) return false;
    std::memcpy(counts, in.data() + at, sizeof(counts));
    at += sizeof(counts);
    raw.fileVertices = counts[0];
    raw.fileFaces = counts[1];
    raw.filePolygons = counts[2];
    raw.polygonTriangles = counts[3];
    uint64_t notes = 0;
    if (in.size() - at < 8) return false;
    std::memcpy(&notes, in.data() + at, 8);
    at += 8;
    if (notes > (in.size() - at) / 8) return false;
    raw.notes.resize(size_t(notes));
    for (std::string& n : raw.notes)
        if (!Take(in, at, n)) return false;
    uint64_t corners = 0;
    for (uint32_t c : raw.corners) corners += c;
    return at == in.size() && corners == raw.vertexOf.size() && raw.pos.size() % 3 == 0 &&
           (raw.nrm.empty() || raw.nrm.size() == raw.pos.size()) && raw.up >= -3 && raw.up <= 3;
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
constexpr unsigned long READ_CPU_SECONDS_BASE = 10;
// A reader that waits (a file it opened that never delivers) uses no processor time: the
// parent stops it after this many times its processor seconds.
constexpr unsigned long READ_WALL_FACTOR = 4;

void LimitTime(const char* path) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_CPU, &limit) != 0) return;
    const rlim_t want = rlim_t(PrepReadCpuSeconds(path));
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur <= want) return;
    limit.rlim_cur = want;
    setrlimit(RLIMIT_CPU, &limit);
}

// Reads the child's message until it closes the pipe; false when the wall-clock limit
// passed first.
bool ReadMessage(int fd, const char* path, std::string& message) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(READ_WALL_FACTOR * PrepReadCpuSeconds(path));
    char buf[1 << 16];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        struct pollfd p = {fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left > 60000 ? 60000 : left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        const ssize_t n = ready < 0 ? -1 : read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return true;
        message.append(buf, size_t(n));
    }
}

}  // namespace

unsigned long PrepReadCpuSeconds(const char* path) {
    struct stat st;
    const unsigned long long megabytes = stat(path, &st) == 0 ? (unsigned long long)st.st_size >> 20 : 0;
    return READ_CPU_SECONDS_BASE + (unsigned long)megabytes;
}

int PrepReadInChild(const char* path, int (*reader)(const char*, PrepRawMesh&, PrepError&), PrepRawMesh& raw,
                    PrepError& err) {
    raw = PrepRawMesh();
    int fds[2];
    if (pipe(fds) != 0) return reader(path, raw, err);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return reader(path, raw, err);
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
            result = reader(path, raw, childErr);
            message = Pack(result, childErr, raw);
        } catch (...) {
            _exit(3);  // no room for the message itself
        }
        _exit(WriteAll(fds[1], message) ? 0 : 4);
    }
    close(fds[1]);
    std::string message;
    const bool finished = ReadMessage(fds[0], path, message);
    close(fds[0]);
    if (!finished) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    raw.stopped = WIFSIGNALED(status);
    if (!finished)
        PREP_FAIL(err, "the reader did not finish the file within %lu s: it waits for something that does not come",
                  READ_WALL_FACTOR * PrepReadCpuSeconds(path));
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        PREP_FAIL(err, "the reader did not finish the file within %lu s of processor time: it is malformed",
                  PrepReadCpuSeconds(path));
    if (WIFSIGNALED(status))
        PREP_FAIL(err, "the reader crashed on the file (%s): it is malformed", strsignal(WTERMSIG(status)));
    int result = 1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !Unpack(message, result, err, raw)) {
        raw = PrepRawMesh();
        PREP_FAIL(err, "the reader ran out of memory or failed on the file");
    }
    return result;
}
