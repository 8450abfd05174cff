/*
 * Turns a demo's DATA lines into a list of full camera states, one for each run of lines with
 * equal time, by carrying a running state through the file; a camera is then applied value by
 * value.
 */
#include "bench/perf/perf_flight.h"

#include <cstdio>
#include <cstring>

int PerfReadFlight(const char* path, std::vector<PerfCamera>* cameras) {
    cameras->clear();
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot open\n", path);
        return 1;
    }
    PerfCamera current{0, {0, 0, 0, 0, 0}};
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long time = 0;
        int index = 0;
        float value = 0;
        char keyword[8] = {};
        if (std::sscanf(line, "%lu %7s", &time, keyword) != 2) continue;
        if (std::strcmp(keyword, "DATA") != 0) continue;
        // The index check keeps the writes below inside the five values.
        if (std::sscanf(line, "%lu %7s %d %f", &time, keyword, &index, &value) != 4 || index < 0 || index > 4) continue;
        // "100 DATA 0 5" and "100 DATA 1 7" fill one entry; a following line at 200 starts a new
        // one from its values.
        if (!cameras->empty() && cameras->back().timeMs == static_cast<uint32_t>(time)) {
            cameras->back().values[index] = value;
            current = cameras->back();
            continue;
        }
        current.timeMs = static_cast<uint32_t>(time);
        current.values[index] = value;
        cameras->push_back(current);
    }
    std::fclose(f);
    if (cameras->empty()) {
        std::fprintf(stderr, "%s: no camera values\n", path);
        return 1;
    }
    return 0;
}

void PerfApplyCamera(CMyApp& app, const PerfCamera& camera) {
    for (int i = 0; i < 5; ++i) app.SetCameraValue(i, camera.values[i]);
}
