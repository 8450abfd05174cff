/*
 * Reads a demo file line by line into a list of cameras, one entry per run of DATA lines sharing a
 * time stamp. Each entry starts from the values of the one before, and the list is emptied again
 * if reading fails.
 */
#include "demo/demo_cameras.h"

#include "core/regular_file.h"

#include <cstdio>
#include <cstring>
#include <memory>

int DemoReadCameras(const char* path, std::vector<DemoCamera>* cameras, DemoCamerasError& error) {
    cameras->clear();
    bool notRegular = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegularFile(path, "rb", nullptr, &notRegular),
                                                         std::fclose);
    if (!file) {
        error.set("%s: cannot open the flight%s", path, notRegular ? " (not a regular file)" : "");
        return 1;
    }
    DemoCamera current{0, {0, 0, 0, 0, 0}};
    char line[512];
    while (std::fgets(line, sizeof line, file.get())) {
        unsigned long time = 0;
        int index = 0;
        float value = 0;
        char keyword[8] = {};
        if (std::sscanf(line, "%lu %7s %d %f", &time, keyword, &index, &value) != 4) continue;
        // The index bound also keeps the write into values[5] in range.
        if (std::strcmp(keyword, "DATA") != 0 || index < 0 || index > 4) continue;
        // Only the last entry is compared, so times 100, 100, 200, 100 give three entries.
        if (cameras->empty() || cameras->back().timeMs != static_cast<uint32_t>(time)) {
            current.timeMs = static_cast<uint32_t>(time);
            cameras->push_back(current);
        }
        cameras->back().values[index] = value;
        current = cameras->back();
    }
    // fgets returns null both at end of file and on an error, so a partial list must be told apart
    // here.
    if (std::ferror(file.get())) {
        error.set("%s: cannot read the flight", path);
        cameras->clear();
        return 1;
    }
    if (cameras->empty()) {
        error.set("%s: the flight holds no camera (DATA lines)", path);
        return 1;
    }
    return 0;
}
