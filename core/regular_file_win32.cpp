#include "core/regular_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstring>

// Windows has no FIFOs that an open could wait on; a directory or device is refused by
// the file's own type, as on Linux.
std::FILE* OpenRegularFile(const char* path, const char* mode, uint64_t* size, bool* notRegular) {
    if (notRegular) *notRegular = false;
    // The stream's text or binary mode is the file descriptor's, so it is chosen here.
    const bool binary = mode && std::strchr(mode, 'b');
    const int fd = _open(path, _O_RDONLY | _O_NOINHERIT | (binary ? _O_BINARY : _O_TEXT));
    if (fd < 0) {
        // A directory cannot be opened as a file at all: tell it apart from a missing path.
        struct _stat64 st;
        if (notRegular && _stat64(path, &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG) *notRegular = true;
        return nullptr;
    }
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        if (notRegular) *notRegular = true;
        _close(fd);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (!file) {
        _close(fd);
        return nullptr;
    }
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return file;
}
