// Scratch model files for the discrete-level loader tests: a private directory per
// fixture, the three files written from strings, and loads whose console lines are kept.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "lod/dlod/dlod_loader_detail.h"

namespace dlodtest {

// A vertex file of n vertices: position (i, 2i, -i), normal (0, 0, 1 + i); `eol` ends lines.
inline std::string VertexFile(int n, const char* eol = "\r\n") {
    std::string s = std::to_string(n) + eol;
    char line[160];
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "%e %e %e %e %e %e%s", double(i), double(2 * i), double(-i), 0.0, 0.0,
                      double(1 + i), eol);
        s += line;
    }
    return s;
}

class ModelDir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dlod_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_prefix = m_dir + "/t72d_";
    }
    void TearDown() override {
        for (const char* name : {"vb.txt", "dlod.txt", "ds.txt"}) std::remove((m_prefix + name).c_str());
        rmdir(m_dir.c_str());
    }

    // Writes prefix + name; a null text removes the file.
    void Write(const char* name, const char* text) {
        const std::string path = m_prefix + name;
        std::remove(path.c_str());
        if (!text) return;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    void WriteModel(const std::string& vb, const char* dlod, const char* ds) {
        Write("vb.txt", vb.c_str());
        Write("dlod.txt", dlod);
        Write("ds.txt", ds);
    }

    // Loads without buffers; the console lines land in m_console.
    int Load(DlodModel& model, uint32_t usage = 0) {
        char* text = nullptr;
        size_t size = 0;
        FILE* console = open_memstream(&text, &size);
        const int result = DlodLoadFrom(model, m_prefix.c_str(), usage, FormatOpenForReading, nullptr, console);
        std::fclose(console);
        m_console.assign(text, size);
        std::free(text);
        return result;
    }

    std::string m_dir;
    std::string m_prefix;
    std::string m_console;
};

}  // namespace dlodtest
