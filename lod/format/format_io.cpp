/*
 * Joins prefix and name into a fixed-size path, refusing a cut-short result, and opens regular
 * files for reading.
 */
#include "lod/format/format_io.h"

#include "core/regular_file.h"

FILE* FormatOpenForReading(const char* path, void*) { return OpenRegularFile(path, "r"); }

bool FormatMakePath(char (&path)[FORMAT_PATH_SIZE], const char* prefix, const char* name) {
    const int n = std::snprintf(path, sizeof path, "%s%s", prefix ? prefix : "", name);
    return n >= 0 && static_cast<size_t>(n) < sizeof path;
}
