// The folders include each other in one direction only: a file may include headers of
// its own folder and of folders of a lower rank, never of its own rank or above. A new
// folder has to be placed in the table before its files pass; the table may name folders
// that do not exist yet. System and library headers are kept to the folders whose job
// they are: the window system and the toolkit to the platform layer and the render
// window, the font libraries to the text rasteriser, the mesh libraries to the tools, GL
// to the modules that draw. Member names are checked here too, where a rule of the house
// can be read off the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, int>& Ranks() {
    static const std::map<std::string, int> ranks = {
        {"core", 0},                                                        // math, lists, error text
        {"platform", 1},                                                    // the operating-system stand-in
        {"profile", 2},                                                     // counters and report
        {"gpu", 3},      {"view", 3},       {"text", 3},     {"image", 3},  // GL building blocks
        {"shell", 4},    {"lod/format", 4}, {"lod/pass", 4},                // viewer shell; model files; tank pass
        {"lod/swpm", 5}, {"lod/dlod", 5},                                   // level-of-detail techniques
        {"scene", 6},    {"demo", 6},       {"panel", 6},    {"resources", 6}, {"app", 7},  // the benchmark application
        {"programs", 8}, {"tools", 8},
    };
    return ranks;
}

// The table folder a relative path lies in (the longest matching prefix), or "".
std::string FolderOf(const std::string& path) {
    std::string best;
    for (const auto& entry : Ranks()) {
        const std::string& folder = entry.first;
        if (path.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > best.size()) best = folder;
    }
    return best;
}

bool IsSource(const fs::path& p) {
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp";
}

// Where a system or library header may be included: a folder ("platform/") or one file.
struct HeaderRule {
    const char* prefix;  // header path as written between < and >, or its start
    std::vector<std::string> places;
};

const std::vector<HeaderRule>& HeaderRules() {
    static const std::vector<HeaderRule> rules = {
        // Outside the programs, the benchmark runner's window lookup and its key press.
        {"X11/",
         {"platform/", "shell/glinit.cpp", "tools/runner/run_window.h", "tools/runner/run_window.cpp",
          "tools/runner/run_play.h"}},
        {"GL/glx.h", {"platform/", "shell/glinit.cpp"}},
        {"FL/", {"platform/"}},
        {"ft2build.h", {"text/font_raster.cpp"}},
        {"fontconfig/", {"text/font_raster.cpp"}},
        {"OpenMesh/", {"tools/"}},
        {"meshoptimizer.h", {"tools/"}},
        {"nlohmann/", {"tools/"}},
        // The Windows system headers: the platform layer and the leaf files that have a second
        // implementation for Windows (the list in CONTRIBUTING.md, checked below).
        {"windows.h",
         {"platform/", "shell/glinit_win32.cpp", "text/font_raster_win32.cpp", "profile/profile_hz_win32.cpp",
          "core/regular_file_win32.cpp", "app/heap_tuning_win32.cpp"}},
        {"io.h", {"platform/", "core/regular_file_win32.cpp"}},
        {"x86intrin.h", {"profile/"}},
        {"cpuid.h", {"profile/"}},
        // GL and GLU: the modules that draw; the logic folders stay testable without it.
        {"GL/",
         {"platform/", "gpu/", "view/", "text/", "image/", "shell/", "lod/pass/", "lod/swpm/", "lod/dlod/", "app/",
          "tools/runner/gl_probe.cpp", "tools/lodtune/"}},
    };
    return rules;
}

bool InPlace(const std::string& rel, const std::string& place) {
    return place.back() == '/' ? rel.compare(0, place.size(), place) == 0 : rel == place;
}

// Every source file of the folders in the rank table, relative to the root.
std::vector<std::string> SourceFiles(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : Ranks()) {
        const std::string& folder = entry.first;
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& f : fs::recursive_directory_iterator(root / folder)) {
            if (!f.is_regular_file() || !IsSource(f.path())) continue;
            const std::string rel = fs::relative(f.path(), root).generic_string();
            if (FolderOf(rel) == folder) files.push_back(rel);  // a deeper table folder lists its own
        }
    }
    return files;
}

}  // namespace

TEST(Layering, SystemHeadersOnlyWhereTheRulesPlaceThem) {
    const fs::path root = LOD_SOURCE_DIR;
    const std::regex include(R"re(^\s*#\s*include\s*<([^>]+)>)re");
    std::map<std::string, int> seen;  // includes each rule judged
    for (const std::string& rel : SourceFiles(root)) {
        std::ifstream in(root / rel);
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, include)) continue;
            const std::string header = m[1].str();
            for (const HeaderRule& rule : HeaderRules()) {
                if (header.compare(0, std::string(rule.prefix).size(), rule.prefix) != 0) continue;
                ++seen[rule.prefix];
                bool allowed = false;
                for (const std::string& place : rule.places) allowed = allowed || InPlace(rel, place);
                if (!allowed) ADD_FAILURE() << rel << " includes <" << header << ">, which belongs to another folder";
                break;  // the first rule that names the header judges it
            }
        }
    }
    // Each rule judged at least one include, or the scan is not reading what it should.
    for (const HeaderRule& rule : HeaderRules()) EXPECT_GT(seen[rule.prefix], 0) << rule.prefix;
}

TEST(Layering, FolderTableMatchesTheSourceTree) {
    const fs::path root = LOD_SOURCE_DIR;
    // Every source folder outside tests/ and bench/ is placed in the table.
    for (const auto& top : fs::directory_iterator(root)) {
        if (!top.is_directory()) continue;
        const std::string name = top.path().filename().string();
        if (name == "tests" || name == "bench" || name[0] == '.' || name.rfind("build", 0) == 0) continue;
        for (const auto& f : fs::recursive_directory_iterator(top.path())) {
            if (!f.is_regular_file() || !IsSource(f.path())) continue;
            const std::string rel = fs::relative(f.path(), root).generic_string();
            EXPECT_NE(FolderOf(rel), "") << rel << " lies in a folder the layering table does not place";
        }
    }
}

TEST(Layering, NoFolderIncludesItsOwnRankOrAbove) {
    const fs::path root = LOD_SOURCE_DIR;
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> forbidden;
    int edges = 0;
    for (const std::string& rel : SourceFiles(root)) {
        const std::string folder = FolderOf(rel);
        std::ifstream in(root / rel);
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = FolderOf(m[1].str());
            if (target.empty() || target == folder) continue;
            ++edges;
            if (Ranks().at(target) >= Ranks().at(folder)) forbidden.push_back(rel + " includes " + m[1].str());
        }
    }
    EXPECT_GT(edges, 50) << "the scan found almost no include between folders; is it reading the tree?";
    for (const std::string& f : forbidden) ADD_FAILURE() << f;
}

// No member is named with a trailing underscore (the house writes `m_` + camelCase in
// classes and bare camelCase in plain structs), in the program folders, tests and benchmarks.
TEST(Names, NoMemberEndsInAnUnderscore) {
    const std::regex member(R"re(^\s+[A-Za-z_][\w:<>,\s\*&]*[\s\*&]([a-z]\w*_)\s*(=[^=]|;|\{|\[))re");
    // The pattern sees the declarations it is meant for, and not a use of a macro or a string.
    EXPECT_TRUE(std::regex_search("    std::string prefix_;", member));
    EXPECT_TRUE(std::regex_search("    GLuint programs_[VP_COUNT] = {};", member));
    EXPECT_FALSE(std::regex_search("    std::string m_prefix;", member));
    EXPECT_FALSE(std::regex_search("    Load(LOD_MODEL_DIR \"/t72_\", usage);", member));
    const fs::path root = LOD_SOURCE_DIR;
    std::vector<std::string> files = SourceFiles(root);
    for (const char* folder : {"tests", "bench"})
        for (const auto& f : fs::recursive_directory_iterator(root / folder))
            if (f.is_regular_file() && IsSource(f.path()))
                files.push_back(fs::relative(f.path(), root).generic_string());
    ASSERT_GT(files.size(), 100u);
    for (const std::string& rel : files) {
        std::ifstream in(root / rel);
        std::string line;
        std::smatch m;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, m, member))
                ADD_FAILURE() << rel << ":" << number << ": member " << m[1].str() << " (write m_ + camelCase)";
    }
}

// The code above the platform layer is one source for Linux and Windows: no conditional on the
// system outside platform/. What needs the system's own calls is a leaf file with a second
// implementation (name_win32.cpp beside name.cpp or name_posix.cpp), chosen by the folder's
// CMakeLists.txt and named in CONTRIBUTING.md's list of leaf variants.
TEST(Platforms, NoSystemConditionalsOutsideThePlatformLayer) {
    const std::regex conditional(
        R"re(^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|WIN32|__MINGW32__|__MINGW64__|_MSC_VER|__linux__|__unix__)\b)re");
    EXPECT_TRUE(std::regex_search("#if defined(_WIN32)", conditional));
    EXPECT_TRUE(std::regex_search("  #ifdef __linux__", conditional));
    EXPECT_FALSE(std::regex_search("#if defined(__x86_64__) || defined(__i386__)", conditional));
    const fs::path root = LOD_SOURCE_DIR;
    int scanned = 0;
    for (const std::string& rel : SourceFiles(root)) {
        if (rel.compare(0, 9, "platform/") == 0 || rel.compare(0, 6, "tools/") == 0) continue;
        ++scanned;
        std::ifstream in(root / rel);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, conditional))
                ADD_FAILURE() << rel << ":" << number
                              << ": a system conditional outside platform/ (write a leaf variant)";
    }
    EXPECT_GT(scanned, 100);
}

TEST(Platforms, LeafVariantsAreTheOnesContributingNames) {
    const fs::path root = LOD_SOURCE_DIR;
    // The list: the paths in backquotes of the section on leaf variants.
    std::ifstream doc(root / "CONTRIBUTING.md");
    ASSERT_TRUE(doc) << "CONTRIBUTING.md";
    std::vector<std::string> listed;
    const std::regex entry(R"re(`([a-z0-9_]+/[a-z0-9_/]+\.cpp)`)re");
    bool inSection = false;
    std::string line;
    while (std::getline(doc, line)) {
        if (line.rfind("## ", 0) == 0) inSection = line.find("Leaf variants") != std::string::npos;
        if (!inSection) continue;
        for (std::sregex_iterator it(line.begin(), line.end(), entry), end; it != end; ++it)
            listed.push_back((*it)[1].str());
    }
    ASSERT_GT(listed.size(), 5u) << "no list of leaf variants in CONTRIBUTING.md";
    for (const std::string& rel : listed)
        EXPECT_TRUE(fs::is_regular_file(root / rel)) << rel << " is listed but missing";
    // Every Windows variant outside platform/ is listed.
    for (const std::string& rel : SourceFiles(root)) {
        if (rel.compare(0, 9, "platform/") == 0) continue;
        if (rel.find("_win32.") == std::string::npos) continue;
        EXPECT_NE(std::find(listed.begin(), listed.end(), rel), listed.end())
            << rel << " is a Windows variant that CONTRIBUTING.md does not list";
    }
}
