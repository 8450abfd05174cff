// libFuzzer target: arbitrary bytes as a demo file, played to its end over a few steps of
// a clock that jumps ahead (and moves on while a step runs), by a player that handles the
// scripting words like the application and records what it is handed. The input's first
// line is also given to the number parsers.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo/demo_player.h"
#include "platform/time.h"
#include "platform/window.h"
#include "tests/support/fuzz_input_file.h"

namespace {

uint32_t g_tick = 0;
uint32_t g_tickStep = 0;
uint32_t FuzzTick() {
    const uint32_t t = g_tick;
    g_tick += g_tickStep;
    return t;
}

class CFuzzDemo : public CDemoPlayer {
public:
    bool OnKeyDown(int vk) override {
        RecordKeyDown(vk);
        return CDemoPlayer::OnKeyDown(vk);
    }
    bool OnKeyUp(int vk) override {
        RecordKeyUp(vk);
        return CDemoPlayer::OnKeyUp(vk);
    }
    bool OnWindowMessage(int message, int wParam, int lParam) override {
        RecordWindowMessage(message, wParam, lParam);
        if (message == 273 && wParam == 40012) StopPlayback();
        return false;
    }
    bool OnData(int index, float value) override {
        RecordData(index, value);
        return false;
    }
    bool OnOtherToken(uint32_t word) override {
        if (word == DEMO_WORD_REST) {
            m_startTick = PlTickMs();
            return false;
        }
        if (word == DEMO_WORD_INTR) {
            const char* path = NextToken();
            if (path && std::strlen(path) >= DEMO_LINE_SIZE) __builtin_trap();  // a token lies inside the line
            return false;
        }
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzzsupport::WriteInputFile("demo_fuzz", data, size);

    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));
    (void)CDemoPlayer::ParseInt(text.c_str());
    (void)CDemoPlayer::ParseFloat(text.c_str());

    PlSetTickSource(FuzzTick);
    g_tick = 1000;
    g_tickStep = 0;
    {
        CFuzzDemo demo;
        demo.StartRecording("/dev/null");
        if (demo.StartPlayback(path.c_str()) != 0) __builtin_trap();
        const uint32_t jumps[] = {0, 0, 1000, 5000, 100000, 10000000, 0x7FFFFFFF, 0x7FFFFFFF};
        for (uint32_t jump : jumps) {
            g_tick += jump;
            g_tickStep = jump & 1;
            demo.Step();
            PlClearQueue();
        }
    }
    PlSetTickSource(nullptr);
    return 0;
}
