#include "app/results_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

int ResultsOpen(ResultsFile& results, const char* path, ResultsError& error) {
    ResultsClose(results);
    std::snprintf(results.path, sizeof results.path, "%s", path ? path : "");
    results.bytes = 0;
    results.file = std::fopen(results.path, "w+b");
    if (!results.file) {
        error.set("%s <- cannot write the results: %s", results.path, std::strerror(errno));
        return 1;
    }
    // Unbuffered: a line reaches the file in one write, and a failed one leaves nothing
    // behind in a buffer that closing would write after the cut.
    std::setvbuf(results.file, nullptr, _IONBF, 0);
    return 0;
}

int ResultsAppend(ResultsFile& results, double trianglesPerSecond, double framesPerSecond, ResultsError& error) {
    if (!results.file) return 0;
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%lf\t%lf\r\n", trianglesPerSecond, framesPerSecond);
    const size_t size = length > 0 && static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : 0;
    errno = 0;
    const bool written = std::fwrite(line, 1, size, results.file) == size;
    if (written) {
        results.bytes += size;
        return 0;
    }
    const int reason = errno;
    // Drop what reached the file of the failed line: the results end with a whole line.
    std::clearerr(results.file);
    const int cut = ftruncate(fileno(results.file), static_cast<off_t>(results.bytes));
    (void)cut;
    std::fclose(results.file);
    results.file = nullptr;
    error.set("%s <- the results stopped after %llu bytes: cannot write: %s", results.path,
              static_cast<unsigned long long>(results.bytes), reason ? std::strerror(reason) : "short write");
    return 1;
}

void ResultsClose(ResultsFile& results) {
    if (results.file) std::fclose(results.file);
    results.file = nullptr;
}
