// For the fuzz targets of file readers: the input written to one scratch file a process,
// made once with mkstemp and overwritten by every input.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

// Writes data to the scratch file named after `tag` and returns its path; aborts when the
// file cannot be made (the fuzz run would test nothing).
inline const std::string& WriteInputFile(const char* tag, const uint8_t* data, size_t size) {
    static const std::string path = [tag] {
        std::string pattern = std::string("/tmp/") + tag + "_XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd < 0) std::abort();
        close(fd);
        return pattern;
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

}  // namespace fuzzsupport
