// Odd model files for the readers' tests: a FIFO, a directory, a stream that fails with a
// read error after a given number of bytes, an opener that gives that stream for one file
// and opens the others as the programs do, and a long run of binary garbage.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "lod/format/format_io.h"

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

// The context of OpenWithFailure: the file whose name ends in `suffix` reads from `text`.
struct FailingOpen {
    std::string suffix;
    FailingText* text;
};

// A FormatOpenFn: the failing stream for the chosen file, the others opened as the programs do.
inline FILE* OpenWithFailure(const char* path, void* context) {
    FailingOpen& f = *static_cast<FailingOpen*>(context);
    const std::string p = path;
    if (p.size() >= f.suffix.size() && p.compare(p.size() - f.suffix.size(), f.suffix.size(), f.suffix) == 0)
        return OpenFailing(*f.text);
    return FormatOpenForReading(path, nullptr);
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
