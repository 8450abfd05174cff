#include "tools/runner/run_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

constexpr uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

// This is 64-bit FNV-1a: xor first, then multiply, with the product wrapping modulo 2^64. Swapping
// the two steps would change every hash.
void Fnv(uint64_t& h, const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= FNV_PRIME;
    }
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Mixes the file into h, which the caller must have seeded. After a failure h may hold part of the
// file and is of no use.
int HashInto(const std::string& path, uint64_t& h, RunError& error) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        error.set("cannot read %s: %s", path.c_str(), std::strerror(errno));
        return 1;
    }
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) Fnv(h, buf, n);
    // fread returns 0 at the end of a file and on an error alike, and only ferror tells them
    // apart.
    if (std::ferror(f.get())) {
        error.set("cannot read %s", path.c_str());
        return 1;
    }
    return 0;
}

std::string Hex(uint64_t h) {
    // Sixteen digits and the terminator. Leading zeros are kept, so 255 becomes 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, h);
    return text;
}

}  // namespace

int RunMakeDirs(const std::string& path, RunError& error) {
    // Each prefix that ends before a slash is made in turn: "/a/b" gives "/a", then "/a/b".
    // Starting at 1 avoids an empty first part.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            error.set("cannot make the folder %s: %s", part.c_str(), std::strerror(errno));
            return 1;
        }
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the final path is
    // checked here. An empty path skips the loop and fails here.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error.set("%s is not a folder", path.c_str());
        return 1;
    }
    return 0;
}

int RunMakeFolder(const std::string& parent, const std::string& stamp, std::string& name, RunError& error) {
    if (RunMakeDirs(parent, error) != 0) return 1;
    for (int n = 1; n < 1000; ++n) {
        name = n == 1 ? stamp : stamp + "-" + std::to_string(n);
        // mkdir both tests and claims the name in one step, so two runs with the same stamp cannot
        // get the same folder. The names tried are STAMP, STAMP-2 and so on up to STAMP-999.
        if (mkdir((parent + "/" + name).c_str(), 0755) == 0) return 0;
        if (errno != EEXIST) {
            error.set("cannot make the run folder %s/%s: %s", parent.c_str(), name.c_str(), std::strerror(errno));
            return 1;
        }
    }
    error.set("cannot make a run folder in %s: %s and 998 more names are taken", parent.c_str(), stamp.c_str());
    return 1;
}

int RunPointLatest(const std::string& parent, const std::string& name, RunError& error) {
    const std::string link = parent + "/latest", fresh = parent + "/.latest-" + std::to_string(getpid());
    // A leftover link of the same name would make symlink fail.
    unlink(fresh.c_str());
    // rename replaces the old link in one step, so a reader finds either the old target or the new
    // one. The target is the bare name, resolved relative to parent, so the link still works if
    // the whole folder is moved.
    if (symlink(name.c_str(), fresh.c_str()) != 0 || rename(fresh.c_str(), link.c_str()) != 0) {
        error.set("cannot point %s at %s: %s", link.c_str(), name.c_str(), std::strerror(errno));
        unlink(fresh.c_str());
        return 1;
    }
    return 0;
}

int RunCopyFile(const std::string& from, const std::string& to, RunError& error) {
    File in(std::fopen(from.c_str(), "rb"));
    if (!in) {
        error.set("cannot read %s: %s", from.c_str(), std::strerror(errno));
        return 1;
    }
    File out(std::fopen(to.c_str(), "wb"));
    if (!out) {
        error.set("cannot write %s: %s", to.c_str(), std::strerror(errno));
        return 1;
    }
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.get())) > 0) {
        if (std::fwrite(buf, 1, n, out.get()) != n) {
            error.set("cannot write %s: %s", to.c_str(), std::strerror(errno));
            return 1;
        }
    }
    if (std::ferror(in.get())) {
        error.set("cannot read %s", from.c_str());
        return 1;
    }
    // Buffered data may be written only at the close, so a full disk can first show up here.
    // release() hands over the pointer so that the deleter does not close it a second time.
    if (std::fclose(out.release()) != 0) {
        error.set("cannot write %s: %s", to.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

int RunHashFile(const std::string& path, std::string& hex, RunError& error) {
    uint64_t h = FNV_OFFSET;
    if (HashInto(path, h, error) != 0) return 1;
    hex = Hex(h);
    return 0;
}

int RunHashFiles(const std::string& folder, const std::vector<std::string>& names, std::string& hex, RunError& error) {
    uint64_t h = FNV_OFFSET;
    for (const std::string& name : names) {
        // The name goes in with its terminating zero, which marks where it ends and the contents
        // begin. Renaming or reordering files therefore changes the hash, while the folder's own
        // path does not enter it.
        Fnv(h, reinterpret_cast<const unsigned char*>(name.c_str()), name.size() + 1);
        if (HashInto(folder + "/" + name, h, error) != 0) return 1;
    }
    hex = Hex(h);
    return 0;
}

bool RunIsReadable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

bool RunIsRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && RunIsReadable(path);
}

namespace {

int WriteMode(const std::string& path, const std::string& text, const char* mode, RunError& error) {
    File out(std::fopen(path.c_str(), mode));
    if (!out) {
        error.set("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return 1;
    }
    if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size() || std::fflush(out.get()) != 0) {
        error.set("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return 1;
    }
    if (std::fclose(out.release()) != 0) {
        error.set("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int RunWriteText(const std::string& path, const std::string& text, RunError& error) {
    return WriteMode(path, text, "wb", error);
}

int RunAppendText(const std::string& path, const std::string& text, RunError& error) {
    return WriteMode(path, text, "ab", error);
}

// Works on the text alone: in /w, "././a" becomes "/w/a", while ".." and links stay as they are
// and the file need not exist. If the current folder cannot be read, the path comes back
// unchanged.
std::string RunAbsolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    std::string p = path;
    while (p.compare(0, 2, "./") == 0) p = p.substr(2);
    return std::string(cwd) + "/" + p;
}

std::string RunUtcNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm tm;
    gmtime_r(&now, &tm);
    // The formatted text must fit in 63 characters plus the terminator.
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

// Fixed-width fields from the year down make stamps sort by time as plain text.
std::string RunUtcStamp() { return RunUtcNow("%Y%m%dT%H%M%SZ"); }
