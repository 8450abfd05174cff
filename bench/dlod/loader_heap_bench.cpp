// Peak heap of the two model loaders (usage 0), against the size of their input: the
// default model, and small inputs that ask for much (a vertex count the file does not
// hold, many tiny frames or levels, a huge index capacity, a one-line history, a vertex
// file of 200 MB of digits).
// Counters: peak = the most heap in use during the load above what was in use before it,
// input = the bytes of the three files, ratio = peak / input. Every allocation goes
// through the C allocator, which this program counts.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "lod/dlod/dlod_loader_detail.h"
#include "lod/swpm/swpm_mesh.h"

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {

size_t g_inUse = 0;
size_t g_peak = 0;

void Count(void* p) {
    if (!p) return;
    g_inUse += malloc_usable_size(p);
    if (g_inUse > g_peak) g_peak = g_inUse;
}
void Uncount(void* p) {
    if (p) g_inUse -= malloc_usable_size(p);
}

}  // namespace

extern "C" void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Count(p);
    return p;
}
extern "C" void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Count(p);
    return p;
}
extern "C" void* realloc(void* old, size_t n) {
    Uncount(old);
    void* p = __libc_realloc(old, n);
    if (p)
        Count(p);
    else if (old && n)
        Count(old);  // the old block stays
    return p;
}
extern "C" void free(void* p) {
    Uncount(p);
    __libc_free(p);
}

namespace {

struct Input {
    std::string dir;
    long bytes = 0;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const char THREE_VERTICES[] = "3\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n";

// Writes the named files into a fresh directory; a prefix of "" means the default model.
Input Write(std::initializer_list<std::pair<const char*, std::string>> files) {
    char tmpl[] = "/tmp/loader_heap_XXXXXX";
    Input in;
    if (!mkdtemp(tmpl)) return in;
    in.dir = tmpl;
    for (const auto& f : files) {
        FILE* out = std::fopen((in.dir + "/" + f.first).c_str(), "wb");
        if (!out) return Input();
        std::fwrite(f.second.data(), 1, f.second.size(), out);
        std::fclose(out);
        in.bytes += static_cast<long>(f.second.size());
    }
    return in;
}

long FileBytes(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    const long n = std::ftell(f);
    std::fclose(f);
    return n;
}

template <class LoadFn>
void Measure(benchmark::State& state, long inputBytes, LoadFn load) {
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = g_inUse;
        g_peak = g_inUse;
        load();
        peak = g_peak - before;
    }
    state.counters["peak"] = static_cast<double>(peak);
    state.counters["input"] = static_cast<double>(inputBytes);
    state.counters["ratio"] = inputBytes > 0 ? static_cast<double>(peak) / static_cast<double>(inputBytes) : 0.0;
}

void SwpmCase(benchmark::State& state, const std::string& prefix, long bytes) {
    Measure(state, bytes, [&] {
        SwpmMesh mesh;
        mesh.load(prefix.c_str(), 0);
        state.SetLabel(mesh.errorText.empty() ? "loads" : mesh.errorText.text);
        mesh.destroy();
    });
}

void DlodCase(benchmark::State& state, const std::string& prefix, long bytes) {
    static FILE* console = std::fopen("/dev/null", "w");
    Measure(state, bytes, [&] {
        DlodModel model;
        DlodLoadFrom(model, prefix.c_str(), 0, FormatOpenForReading, nullptr, console);
        state.SetLabel(DlodModel::lastError() ? DlodModel::lastError() : "loads");
        model.release();
    });
}

void BM_SwpmDefaultModel(benchmark::State& state) {
    const std::string p = std::string(LOD_MODEL_DIR) + "/t72_";
    SwpmCase(state, p, FileBytes(p + "vb.txt") + FileBytes(p + "s.txt") + FileBytes(p + "e.txt"));
}
BENCHMARK(BM_SwpmDefaultModel)->Iterations(3);

void BM_SwpmClaimedVertexCount(benchmark::State& state) {
    const Input in = Write({{"t_vb.txt", "65535\n0 0 0 0 0 1\n"}, {"t_s.txt", "0 0\n"}, {"t_e.txt", "0 0\n"}});
    SwpmCase(state, in.dir + "/t_", in.bytes);
}
BENCHMARK(BM_SwpmClaimedVertexCount)->Iterations(3);

void BM_SwpmManyTinyFrames(benchmark::State& state) {
    const std::string frames = Repeat("1 1\nSTEP 1\n0 1 2\n", 200);
    const Input in = Write({{"t_vb.txt", THREE_VERTICES}, {"t_s.txt", frames}, {"t_e.txt", frames}});
    SwpmCase(state, in.dir + "/t_", in.bytes);
}
BENCHMARK(BM_SwpmManyTinyFrames)->Iterations(3);

void BM_DlodDefaultModel(benchmark::State& state) {
    const std::string p = std::string(LOD_MODEL_DIR) + "/t72d_";
    DlodCase(state, p, FileBytes(p + "vb.txt") + FileBytes(p + "dlod.txt") + FileBytes(p + "ds.txt"));
}
BENCHMARK(BM_DlodDefaultModel)->Iterations(3);

void BM_DlodClaimedVertexCount(benchmark::State& state) {
    const Input in = Write({{"t_vb.txt", "65535\n0 0 0 0 0 1\n"}, {"t_dlod.txt", "1 3\nSTEP 1\n0 0 0\n"}});
    DlodCase(state, in.dir + "/t_", in.bytes);
}
BENCHMARK(BM_DlodClaimedVertexCount)->Iterations(3);

void BM_DlodHugeCapacity(benchmark::State& state) {
    const Input in = Write({{"t_vb.txt", THREE_VERTICES}, {"t_dlod.txt", "1 2000000000\nSTEP 1\n0 1 2\n"}});
    DlodCase(state, in.dir + "/t_", in.bytes);
}
BENCHMARK(BM_DlodHugeCapacity)->Iterations(3);

void BM_DlodOneLineHistory(benchmark::State& state) {
    const Input in = Write({{"t_vb.txt", THREE_VERTICES},
                            {"t_dlod.txt", "2 6\nSTEP 1\n0 1 2\nSTEP 0\n"},
                            {"t_ds.txt", "0 0\nSTEP 0 2 1\n"}});
    DlodCase(state, in.dir + "/t_", in.bytes);
}
BENCHMARK(BM_DlodOneLineHistory)->Iterations(3);

// A vertex count of 200 million digits: the reader gives up at the first over-long word.
void BM_SwpmLongDigitRun(benchmark::State& state) {
    const Input in = Write({{"t_s.txt", "0 0\n"}, {"t_e.txt", "0 0\n"}});
    const std::string vb = in.dir + "/t_vb.txt";
    const long digits = 200L << 20;
    {
        FILE* out = std::fopen(vb.c_str(), "wb");
        if (!out) return state.SkipWithError("cannot write the vertex file");
        const std::string block(1 << 20, '7');
        for (long n = 0; n < digits; n += static_cast<long>(block.size()))
            std::fwrite(block.data(), 1, block.size(), out);
        std::fclose(out);
    }
    SwpmCase(state, in.dir + "/t_", in.bytes + digits);
    for (const char* name : {"/t_vb.txt", "/t_s.txt", "/t_e.txt"}) unlink((in.dir + name).c_str());
    rmdir(in.dir.c_str());
}
BENCHMARK(BM_SwpmLongDigitRun)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
