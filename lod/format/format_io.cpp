#include "lod/format/format_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opened without blocking (a FIFO with no writer would wait for one), then kept only when
// it is a regular file; the stream itself blocks as usual.
FILE* FormatOpenForReading(const char* path, void*) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "r");
    if (!file) close(fd);
    return file;
}

bool FormatMakePath(char (&path)[FORMAT_PATH_SIZE], const char* prefix, const char* name) {
    const int n = std::snprintf(path, sizeof path, "%s%s", prefix ? prefix : "", name);
    return n >= 0 && static_cast<size_t>(n) < sizeof path;
}
