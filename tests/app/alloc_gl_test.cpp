// The application allocates nothing per frame: 100 passes of its own main loop after a
// warm-up, on a real window, in the build this test is compiled for (app_alloc_swpm_gl_tests,
// app_alloc_dlod_gl_tests).
//
// How allocations are told apart: this binary replaces malloc, calloc, realloc and the
// global operator new, and counts a call as ours when the code that made it lies in this
// executable's own code segments, where every library of the project is linked statically.
// The GL driver (a shared library) allocates on every draw; its calls come from its own
// code and are counted apart, as "everyone's". Allocations that a shared library makes on
// our behalf inside a call of ours (a C library function that opens a file) would not be
// seen as ours: the frame makes none of those calls unless a demo plays or the console
// trace is on, and neither is the case here.
//
// What the counted frames see must not depend on timing: the message queue is a ring that
// grows on the first input message (a pointer crossing the window once made one allocation
// of ours whenever it came during the counted frames), so the probe lets it reach its size
// before the warm-up; and each build runs on a display of its own (tests/app/CMakeLists.txt),
// where no other test's pointer or keys reach the window.
#include "app/my_app.h"

#include "platform/messages.h"
#include "platform/time.h"
#include "resources/resource_ids.h"

#include <gtest/gtest.h>

#include <link.h>
#include <unistd.h>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {

struct CodeRange {
    uintptr_t begin, end;
};
CodeRange g_ownCode[8];
int g_ownCodeCount = 0;
std::atomic<long> g_ours{0};
std::atomic<long> g_everyone{0};

int FindOwnCode(dl_phdr_info* info, size_t, void*) {
    // The first object listed is the executable itself.
    for (int i = 0; i < info->dlpi_phnum && g_ownCodeCount < 8; ++i) {
        const ElfW(Phdr)& p = info->dlpi_phdr[i];
        if (p.p_type == PT_LOAD && (p.p_flags & PF_X))
            g_ownCode[g_ownCodeCount++] = {info->dlpi_addr + p.p_vaddr, info->dlpi_addr + p.p_vaddr + p.p_memsz};
    }
    return 1;
}
const int g_found = dl_iterate_phdr(FindOwnCode, nullptr);

void Count(const void* caller) {
    g_everyone.fetch_add(1, std::memory_order_relaxed);
    const uintptr_t a = reinterpret_cast<uintptr_t>(caller);
    for (int i = 0; i < g_ownCodeCount; ++i)
        if (a >= g_ownCode[i].begin && a < g_ownCode[i].end) {
            g_ours.fetch_add(1, std::memory_order_relaxed);
            return;
        }
}

void* NewFrom(size_t n, const void* caller) {
    Count(caller);
    return __libc_malloc(n ? n : 1);
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
extern "C" void* malloc(size_t n) {
    Count(__builtin_return_address(0));
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    Count(__builtin_return_address(0));
    return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, size_t n) {
    Count(__builtin_return_address(0));
    return __libc_realloc(p, n);
}
void* operator new(size_t n) {
    if (void* p = NewFrom(n, __builtin_return_address(0))) return p;
    std::abort();  // the project is built without exceptions in mind
}
void* operator new[](size_t n) {
    if (void* p = NewFrom(n, __builtin_return_address(0))) return p;
    std::abort();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return NewFrom(n, __builtin_return_address(0)); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return NewFrom(n, __builtin_return_address(0)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
#endif

namespace {

uint32_t g_tick = 800000;
uint32_t FakeTick() { return g_tick; }

constexpr int WARM_UP = 20;
constexpr int QUEUE_SLOTS = 1024;
constexpr uint32_t NO_MESSAGE = 0;  // taken from the queue and dropped, never dispatched
constexpr int COUNTED = 100;

// The application's own loop; each frame moves the clock by 100 ms, so the counted frames
// include ten statistics updates.
class CAllocProbe : public CMyApp {
public:
    explicit CAllocProbe(std::initializer_list<uint32_t> commands) : m_commands(commands) {}
    int OnInit() override {
        const int result = CMyApp::OnInit();
        for (uint32_t c : m_commands) PlSendMessage(m_window, WM_COMMAND, c, 0);
        // The queue at a size that a burst of input between two passes does not outgrow.
        for (int i = 0; i < QUEUE_SLOTS; ++i) PlPostMessage(m_window, NO_MESSAGE, 0, 0);
        PlMessage m;
        while (PlPeekMessage(&m)) {
        }
        return result;
    }
    void OnFrame() override {
        g_tick += 100;
        if (m_frames == WARM_UP) {
            m_oursBefore = g_ours.load();
            m_everyoneBefore = g_everyone.load();
        }
        CMyApp::OnFrame();
        if (++m_frames == WARM_UP + COUNTED) {
            m_ours = g_ours.load() - m_oursBefore;
            m_everyone = g_everyone.load() - m_everyoneBefore;
            PlPostMessage(m_window, WM_APP_QUIT, 0, 0);
        }
    }
    std::initializer_list<uint32_t> m_commands;
    int m_frames = 0;
    long m_oursBefore = 0, m_everyoneBefore = 0;
    long m_ours = -1, m_everyone = -1;
};

TEST(FrameAllocations, OwnCodeAllocatesNothingOverAHundredFrames) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer owns the allocation functions";
#endif
    ASSERT_EQ(g_found, 1);
    ASSERT_GT(g_ownCodeCount, 0);
    {
        // The counter sees an allocation made here, in this executable.
        const long before = g_ours.load();
        int* probe = new int(1);
        EXPECT_EQ(g_ours.load() - before, 1);
        delete probe;
    }
    ASSERT_EQ(chdir(LOD_MODEL_DIR), 0) << "the default model files are read from " << LOD_MODEL_DIR;
    PlSetTickSource(FakeTick);
    struct Case {
        const char* what;
        std::initializer_list<uint32_t> commands;
    } cases[] = {
        {"the start settings", {}},
        {"culling on, geomorphing off, unlit, panel shown",
         {ID_RENDER_CULL, ID_RENDER_GEOMORPHING, ID_RENDER_LIGHT, ID_RENDER_UI}},
        {"batched draws, culling on", {ID_RENDER_BATCHED, ID_RENDER_CULL}},
        {"batched draws, geomorphing off, wireframe", {ID_RENDER_BATCHED, ID_RENDER_GEOMORPHING, ID_RENDER_WIREFRAME}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAllocProbe app(c.commands);
        ASSERT_EQ(app.Run(&APP_WINDOW_SETTINGS, nullptr), 0) << (GetErrorText() ? GetErrorText() : "");
        ASSERT_EQ(app.m_frames, WARM_UP + COUNTED);
        EXPECT_EQ(app.m_ours, 0);
        // The driver's own allocations went through the same counter.
        EXPECT_GT(app.m_everyone, COUNTED);
        std::printf("%s: %ld allocations of ours, %ld in all over %d frames\n", c.what, app.m_ours, app.m_everyone,
                    COUNTED);
    }
    PlSetTickSource(nullptr);
}

}  // namespace
