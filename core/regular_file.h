// Opening a file that must be a regular one, for reading.
//
// Contract:
//  - OpenRegularFile opens `path` for reading with stdio `mode` ("r" or "rb"). The open
//    itself never waits (a FIFO with no writer would); a directory, FIFO or device is
//    refused; the returned stream then blocks on reads as usual. Returns null on failure,
//    with *notRegular (when given) true only when the file exists but is not a regular
//    one. On success *size (when given) is the file's size at opening.
#pragma once

#include <cstdint>
#include <cstdio>

std::FILE* OpenRegularFile(const char* path, const char* mode, uint64_t* size = nullptr, bool* notRegular = nullptr);
