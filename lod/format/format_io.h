// What every model-file reader shares: its error text, the way a file name becomes an
// open stream, and a stream that closes itself.
//
// Contract:
//  - FormatError is the readers' fixed-size error text; a reader that fails sets it
//    and returns 1, and the loader that called it copies the text unchanged.
//  - FormatOpenFn turns a path into an open stream (null when it cannot be opened);
//    `context` is passed through, so that a load can come from memory.
//    FormatOpenForReading is the programs' own: it opens regular files only (a FIFO,
//    device or directory counts as a file that cannot be opened) and never blocks
//    while opening.
//  - ScopedFile closes its stream when it goes out of scope, on every path.
//  - FormatMakePath writes prefix (none for null) followed by name; false when the
//    result does not fit, so that a shortened name is never opened.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/error_text.h"

constexpr int FORMAT_ERROR_TEXT_SIZE = 512;
using FormatError = ErrorText<FORMAT_ERROR_TEXT_SIZE>;

using FormatOpenFn = FILE* (*)(const char* path, void* context);
FILE* FormatOpenForReading(const char* path, void* context);

constexpr size_t FORMAT_PATH_SIZE = 4096;
bool FormatMakePath(char (&path)[FORMAT_PATH_SIZE], const char* prefix, const char* name);

struct ScopedFile {
    FILE* file = nullptr;

    explicit ScopedFile(FILE* f) : file(f) {}
    ~ScopedFile() {
        if (file) std::fclose(file);
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    explicit operator bool() const { return file != nullptr; }
};
