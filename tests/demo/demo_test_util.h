// Shared by the demo tests: a hand-moved clock, scratch files and a player that logs
// what it is handed and implements the two scripting words like the application does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "demo/demo_player.h"
#include "platform/time.h"

namespace demotest {

// The fake tick: reads return g_tick, then advance it by g_tickStep (0: a still clock).
inline uint32_t g_tick = 0;
inline uint32_t g_tickStep = 0;
inline uint32_t FakeTick() {
    const uint32_t t = g_tick;
    g_tick += g_tickStep;
    return t;
}

// A scratch directory with the fake clock installed for the test's lifetime.
class DemoFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/demo_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        g_tick = 0;
        g_tickStep = 0;
        PlSetTickSource(FakeTick);
    }
    void TearDown() override {
        PlSetTickSource(nullptr);
        for (const std::string& path : m_files) std::remove(path.c_str());
        rmdir(m_dir.c_str());
    }
    // Writes (or appends to) a file of the scratch directory and returns its path.
    std::string Write(const char* name, const std::string& bytes, const char* mode = "wb") {
        const std::string path = Path(name);
        FILE* f = std::fopen(path.c_str(), mode);
        EXPECT_NE(f, nullptr) << path;
        if (!f) return path;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    std::string Read(const std::string& path) {
        std::string bytes;
        FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) return "(missing)";
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
        return bytes;
    }
    std::string Path(const char* name) {
        const std::string path = m_dir + "/" + name;
        for (const std::string& p : m_files)
            if (p == path) return path;
        m_files.push_back(path);
        return path;
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

// Logs every handler call as text; REST restarts the clock and INTR takes its path, as the
// application does; the Play command (WMSG 273 40012) stops the playback; any other word
// keeps its line pending.
class CLogDemo : public CDemoPlayer {
public:
    bool OnKeyDown(int vk) override { return Log("KEYD " + std::to_string(vk)); }
    bool OnKeyUp(int vk) override { return Log("KEYU " + std::to_string(vk)); }
    bool OnWindowMessage(int message, int wParam, int lParam) override {
        Log("WMSG " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
        if (message == 273 && wParam == 40012) StopPlayback();
        return false;
    }
    bool OnData(int index, float value) override {
        char text[64];
        std::snprintf(text, sizeof text, "DATA %d %.9g", index, static_cast<double>(value));
        return Log(text);
    }
    bool OnOtherToken(uint32_t word) override {
        if (word == DEMO_WORD_REST) {
            m_startTick = PlTickMs();
            return Log("REST");
        }
        if (word == DEMO_WORD_INTR) {
            const char* path = NextToken();
            return Log(std::string("INTR ") + (path ? path : "(none)"));
        }
        char text[32];
        std::snprintf(text, sizeof text, "OTHER %08x", word);
        Log(text);
        return true;
    }

    // The calls logged since the last Take.
    std::vector<std::string> Take() {
        std::vector<std::string> calls;
        calls.swap(m_calls);
        return calls;
    }
    uint32_t StartTick() const { return m_startTick; }

private:
    bool Log(const std::string& call) {
        m_calls.push_back(call);
        return false;
    }
    std::vector<std::string> m_calls;
};

using Calls = std::vector<std::string>;

}  // namespace demotest
