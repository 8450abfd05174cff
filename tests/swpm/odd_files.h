// Odd model files for the readers' tests: a FIFO, a directory, a stream that fails with a
// read error after a given number of bytes, and a long run of binary garbage.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace oddfiles {

// A stream over `text` whose reads fail (EIO) once `goodBytes` of it have been read.
struct FailingText {
    std::string text;
    size_t goodBytes;
    size_t at = 0;
};

inline ssize_t ReadFailing(void* cookie, char* buf, size_t size) {
    FailingText& t = *static_cast<FailingText*>(cookie);
    if (t.at >= t.goodBytes) {
        errno = EIO;
        return -1;
    }
    const size_t n = std::min(size, std::min(t.goodBytes, t.text.size()) - t.at);
    std::memcpy(buf, t.text.data() + t.at, n);
    t.at += n;
    return static_cast<ssize_t>(n);
}

inline FILE* OpenFailing(FailingText& t) {
    t.at = 0;
    cookie_io_functions_t io = {};
    io.read = ReadFailing;
    return fopencookie(&t, "r", io);
}

// Bytes that are no text: the start of an executable, NULs and high bytes.
inline std::string Garbage() {
    std::string s(
        "\x7f"
        "ELF\x02\x01\x01",
        7);
    for (int i = 0; i < 4096; ++i) s += static_cast<char>((i * 7919 + 13) % 256);
    return s;
}

inline bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }
inline bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

}  // namespace oddfiles
