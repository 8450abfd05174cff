/*
 * Opens the path first and examines the descriptor afterwards, so the type check and the size
 * concern the very file that is read.
 */
#include "core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* OpenRegularFile(const char* path, const char* mode, uint64_t* size, bool* notRegular) {
    if (notRegular) *notRegular = false;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (notRegular) *notRegular = true;
        close(fd);
        return nullptr;
    }
    // O_NONBLOCK was needed only for the open and is cleared before stdio takes over.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, mode);
    if (!file) {
        // fdopen takes ownership only when it succeeds.
        close(fd);
        return nullptr;
    }
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return file;
}
