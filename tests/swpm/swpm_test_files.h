// Scratch model files for the loader tests: a private directory per fixture,
// the three files written from strings, and a ring reset to its start state.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "lod/swpm/swpm_loader_detail.h"

namespace swpmtest {

inline void ResetRing() {
    SwpmVertexCache& c = SwpmLoaderCache();
    for (int i = 0; i < SWPM_CACHE_SIZE; ++i) c.ring[i] = -1;
    c.position = 0;
}

// A vertex file of n vertices: position (i, 2i, -i), normal (0, 0, 1 + i).
inline std::string VertexFile(int n) {
    std::string s = std::to_string(n) + "\n";
    char line[160];
    for (int i = 0; i < n; ++i) {
        snprintf(line, sizeof line, "%e %e %e %e %e %e\n", double(i), double(2 * i), double(-i), 0.0, 0.0,
                 double(1 + i));
        s += line;
    }
    return s;
}

class ModelDir : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/swpm_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_prefix = m_dir + "/t72_";
        ResetRing();
    }
    void TearDown() override {
        for (const char* suffix : {"vb.txt", "s.txt", "e.txt"}) std::remove((m_prefix + suffix).c_str());
        rmdir(m_dir.c_str());
    }

    void Write(const char* suffix, const std::string& text) {
        FILE* f = fopen((m_prefix + suffix).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    void WriteModel(const std::string& vb, const std::string& s, const std::string& e) {
        Write("vb.txt", vb);
        Write("s.txt", s);
        Write("e.txt", e);
    }
    // Loads the three files without buffers; returns load's result.
    int Load(SwpmMesh& mesh) { return mesh.load(m_prefix.c_str(), 0); }

    std::string m_dir;
    std::string m_prefix;
};

// Records of a mesh as (count, start, collapseFrom, collapseTo, frameStart) rows.
struct Row {
    int count, start, from, to, frameStart;
    bool operator==(const Row& o) const {
        return count == o.count && start == o.start && from == o.from && to == o.to && frameStart == o.frameStart;
    }
};
inline std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "(" << r.count << ", " << r.start << ", " << r.from << "->" << r.to << ", fs " << r.frameStart << ")";
}
inline std::vector<Row> Rows(const SwpmMesh& mesh) {
    std::vector<Row> rows;
    for (auto ref = mesh.records.head; ref.node; ref = ref.node->next) {
        const WindowRecord& r = ref.node->payload;
        rows.push_back({r.count, r.start, r.collapseFrom, r.collapseTo, r.frameStart});
    }
    return rows;
}

}  // namespace swpmtest
