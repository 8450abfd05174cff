// Helpers for the application's tests on a real window: a scratch working folder whose
// model files link to the build's, a file reader, and a tick the test moves by hand.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace apptest {

inline std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct ScratchFolder {
    ScratchFolder() {
        char pattern[] = "/tmp/lod-app-XXXXXX";
        dir = mkdtemp(pattern);
        for (const char* name : {"t72_vb.txt", "t72_s.txt", "t72_e.txt"})
            EXPECT_EQ(symlink((std::string(LOD_MODEL_DIR) + "/" + name).c_str(), (dir + "/" + name).c_str()), 0);
        EXPECT_EQ(getcwd(previous, sizeof previous), previous);
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~ScratchFolder() {
        EXPECT_EQ(chdir(previous), 0);
        std::system(("rm -rf " + dir).c_str());
    }
    std::string dir;
    char previous[4096] = {};
};

inline uint32_t& Tick() {
    static uint32_t tick = 900000;
    return tick;
}
inline uint32_t FakeTick() { return Tick(); }

}  // namespace apptest
