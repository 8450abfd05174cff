// lodprep --report and --json on a small mesh of its own: the figures agree with the
// files that were written, the error grows as the triangles go, and the JSON is
// well formed with the summary inside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "tests/tools/mesh_files.h"
#include "tools/prep/readback.h"

namespace {

using namespace meshfiles;

// Just enough JSON to check the output: objects, arrays, strings, numbers, literals.
struct Json {
    // NONE is the kind of a value that was never parsed. Literals and strings both keep their
    // characters in text, so a JSON false is checked as the text "false".
    enum Kind { NONE, LITERAL, NUMBER, STRING, ARRAY, OBJECT } kind = NONE;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // A missing key gives one shared empty value instead of inserting or failing, so lookups can
    // be chained. It reads as kind NONE, number 0 and empty text, so check the kind where absence
    // matters.
    const Json& operator[](const std::string& k) const {
        static const Json none;
        auto it = members.find(k);
        return it == members.end() ? none : it->second;
    }
};

bool ParseJson(const char*& p, Json& out);

// The cast matters because isspace is undefined for negative char values.
void SkipSpace(const char*& p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
}

// Expects p on the opening quote and leaves it just past the closing one. An escape is reduced to
// the character after the backslash: \" gives a quote, but \n gives the letter n.
bool ParseString(const char*& p, std::string& out) {
    if (*p != '"') return false;
    for (++p; *p && *p != '"'; ++p) {
        if (*p == '\\') {
            ++p;
            // Text ending in a backslash stops here, otherwise the loop's ++p would step over the
            // terminator.
            if (!*p) return false;
        }
        out += *p;
    }
    if (*p != '"') return false;
    ++p;
    return true;
}

// Recursive descent: reads one value into a fresh out and leaves p just after it, without
// consuming trailing space. On failure out may be partly filled.
bool ParseJson(const char*& p, Json& out) {
    SkipSpace(p);
    if (*p == '{') {
        out.kind = Json::OBJECT;
        ++p;
        SkipSpace(p);
        if (*p == '}') return ++p, true;
        for (;;) {
            std::string key;
            SkipSpace(p);
            if (!ParseString(p, key)) return false;
            SkipSpace(p);
            if (*p++ != ':') return false;
            // The duplicate check must come before members[key], which creates the entry. A
            // repeated key therefore fails the parse rather than overwriting the first value.
            if (out.members.count(key) || !ParseJson(p, out.members[key])) return false;
            SkipSpace(p);
            if (*p == '}') return ++p, true;
            if (*p++ != ',') return false;
        }
    }
    if (*p == '[') {
        out.kind = Json::ARRAY;
        ++p;
        SkipSpace(p);
        if (*p == ']') return ++p, true;
        for (;;) {
            // The element is added first and parsed in place. In "[1,]" the second element starts
            // at the bracket, where strtod finds no number, so a trailing comma is refused.
            out.items.emplace_back();
            if (!ParseJson(p, out.items.back())) return false;
            SkipSpace(p);
            if (*p == ']') return ++p, true;
            if (*p++ != ',') return false;
        }
    }
    if (*p == '"') {
        out.kind = Json::STRING;
        return ParseString(p, out.text);
    }
    for (const char* lit : {"true", "false", "null"})
        if (std::strncmp(p, lit, std::strlen(lit)) == 0) {
            out.kind = Json::LITERAL;
            out.text = lit;
            p += std::strlen(lit);
            return true;
        }
    char* end = nullptr;
    out.number = std::strtod(p, &end);
    if (end == p) return false;
    out.kind = Json::NUMBER;
    p = end;
    return true;
}

struct Written {
    int finest = 0, coarsest = 0, frames = 0, records = 0, levels = 0;
};

// Gathers the expected figures from the written files, not from the printed output. Failures use
// EXPECT because gtest's ASSERT macros need a void function; without records the figures stay 0.
Written ReadBack(const std::string& dir) {
    Written w;
    PrepSwLoaded sw;
    PrepError err;
    EXPECT_EQ(PrepReadSwpm(dir, "t72_", sw, err), 0) << err.text;
    if (sw.records.empty()) return w;
    // A record counts indices, three to a triangle: a count of 3600 is 1200 triangles. The first
    // record is the finest mesh and the last the coarsest.
    w.finest = sw.records.front().count / 3;
    w.coarsest = sw.records.back().count / 3;
    w.frames = sw.frames;
    w.records = int(sw.records.size());
    // The discrete-level file starts with its number of levels.
    std::istringstream dlod(Slurp(dir + "/t72d_dlod.txt"));
    dlod >> w.levels;
    return w;
}

class LodprepReport : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = TempDir("report");
        m_mesh = m_dir + "/ball.obj";
        m_out = m_dir + "/out";
        WriteObj(m_mesh, Sphere(20, 32, 1.5f));
    }
    // Files go before their folders, since rmdir removes only empty ones. A test that puts
    // anything else into m_dir has to delete it itself.
    void TearDown() override {
        RemoveModelFiles(m_out);
        rmdir(m_out.c_str());
        std::remove(m_mesh.c_str());
        rmdir(m_dir.c_str());
    }
    std::string m_dir, m_mesh, m_out;
};

TEST_F(LodprepReport, TextFiguresAgreeWithTheFiles) {
    const RunResult r = RunLodprep("--report --out " + m_out + " " + m_mesh, m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const Written w = ReadBack(m_out);
    // Also stops the test when the read-back failed and left zeros.
    ASSERT_GT(w.finest, 1000);
    const std::string& s = r.out;
    ASSERT_EQ(s.rfind("read      \"" + m_mesh + "\" (OBJ)", 0), 0u) << s;  // the summary first
    int finest = 0, coarsest = 0, frames = 0, records = 0;
    ASSERT_EQ(std::sscanf(s.c_str() + s.find("triangles finest/coarsest"), "triangles finest/coarsest %d / %d", &finest,
                          &coarsest),
              2);
    // The leading newline ties the search to the start of a line, so the word inside another line
    // is not taken.
    ASSERT_EQ(std::sscanf(s.c_str() + s.find("\nframes"), "\nframes %d", &frames), 1);
    ASSERT_EQ(std::sscanf(s.c_str() + s.find("\nrecords"), "\nrecords %d", &records), 1);
    EXPECT_EQ(finest, w.finest);
    EXPECT_EQ(coarsest, w.coarsest);
    EXPECT_EQ(frames, w.frames);
    EXPECT_EQ(records, w.records);
    // one cache figure per discrete level, each with its ratio
    for (int l = 0; l < w.levels; ++l) {
        const std::string key = "DLOD level " + std::to_string(l);
        const size_t at = s.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        int tris = 0;
        double ours = 0, ref = 0, ratio = 0;
        ASSERT_EQ(std::sscanf(s.c_str() + at + key.size(), " %d tris %lf / %lf / %lf", &tris, &ours, &ref, &ratio), 4);
        // For example, 0.6 against 0.8 must be printed with a ratio of about 0.75.
        EXPECT_NEAR(ratio, ours / ref, 0.002) << key;
    }
    // Levels count from 0, so with six of them "DLOD level 6" must not appear.
    EXPECT_EQ(s.find("DLOD level " + std::to_string(w.levels)), std::string::npos);
    // the error table: four shares of the finest count, growing error
    const size_t table = s.find("meshoptimizer: tris");
    ASSERT_NE(table, std::string::npos);
    std::istringstream rows(s.substr(s.find('\n', table) + 1));
    // first takes the 50 % row; last is overwritten by each later row and ends with the 5 % one.
    double first = 0, last = 0;
    for (int pct : {50, 25, 10, 5}) {
        int p = 0, ours = 0, ref = 0;
        double h = 0, rms = 0, rh = 0, rrms = 0;
        ASSERT_TRUE(rows >> p >> ours >> h >> rms >> ref >> rh >> rrms) << pct;
        EXPECT_EQ(p, pct);
        // A share cannot go below the coarsest mesh. With 1200 finest triangles, 10 % asks for
        // 120, give or take 36; if the coarsest had 150, then 150 would be expected.
        EXPECT_NEAR(ours, std::max(w.coarsest, finest * pct / 100), finest * 0.03) << pct;
        // The largest deviation can never be smaller than the root mean square of the same
        // deviations.
        EXPECT_GE(h, rms);
        EXPECT_GE(rh, rrms);
        EXPECT_GT(rms, 0);
        (pct == 50 ? first : last) = h;
    }
    EXPECT_GT(last, 2 * first);
}

TEST_F(LodprepReport, JsonIsWellFormedAndHoldsTheSummary) {
    const RunResult r = RunLodprep("--json --out " + m_out + " " + m_mesh, m_dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("read      \"" + m_mesh + "\""), std::string::npos) << r.err;  // the lines go aside
    const Written w = ReadBack(m_out);
    Json root;
    const char* p = r.out.c_str();
    ASSERT_TRUE(ParseJson(p, root)) << "at: " << p;
    // Only white space may follow the object, so stdout must hold the JSON and nothing else.
    SkipSpace(p);
    EXPECT_EQ(*p, '\0') << "after the object: " << p;
    ASSERT_EQ(root.kind, Json::OBJECT);
    const Json& prep = root["prepare"];
    // Catches a missing "prepare", which would otherwise read as an empty value.
    ASSERT_EQ(prep.kind, Json::OBJECT);
    EXPECT_EQ(prep["source"].text, m_mesh);
    EXPECT_EQ(prep["format"].text, "OBJ");
    // Exact comparison is fine here: a double holds every int exactly.
    EXPECT_EQ(prep["finestTriangles"].number, w.finest);
    EXPECT_EQ(prep["coarsestTriangles"].number, w.coarsest);
    EXPECT_EQ(prep["levels"].number, w.levels);
    EXPECT_EQ(prep["frames"].number, w.frames);
    EXPECT_EQ(prep["fitted"].text, "false");
    EXPECT_EQ(root["finestTriangles"].number, w.finest);
    EXPECT_EQ(root["frames"].number, w.frames);
    EXPECT_EQ(root["records"].number, w.records);
    const Json& acmr = root["acmr"];
    ASSERT_EQ(acmr.kind, Json::ARRAY);
    // Six levels, for example, make eight entries.
    EXPECT_EQ(acmr.items.size(), size_t(2 + w.levels));  // two windows and every level
    const Json& error = root["error"];
    ASSERT_EQ(error.kind, Json::ARRAY);
    ASSERT_EQ(error.items.size(), 4u);
    const int pcts[4] = {50, 25, 10, 5};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(error.items[i]["percent"].number, pcts[i]);
        EXPECT_GE(error.items[i]["ourHausdorff"].number, error.items[i]["ourRms"].number);
        EXPECT_GT(error.items[i]["refTriangles"].number, 0);
    }
}

// A mesh already at --base has a model without level of detail: the report says so, and
// where the reference simplifier leaves nothing its error is null, not a huge number.
TEST_F(LodprepReport, AnAlreadyCoarseMeshIsReportedAsItIs) {
    const std::string cube = m_dir + "/cube.obj";
    WriteObj(cube, TriBox(1));
    const RunResult r = RunLodprep("--json --out " + m_out + " " + cube, m_dir);
    // Deleted before the first ASSERT can leave the test, because TearDown knows only ball.obj and
    // could not remove a folder still holding the cube.
    std::remove(cube.c_str());
    ASSERT_EQ(r.status, 0) << r.err;
    Json root;
    const char* p = r.out.c_str();
    ASSERT_TRUE(ParseJson(p, root)) << "at: " << p;
    EXPECT_NE(root["prepare"]["note"].text.find("already coarse"), std::string::npos) << r.out;
    EXPECT_EQ(root["frames"].number, 1);
    EXPECT_EQ(root["collapses"].number, 0);
    EXPECT_EQ(root["finestTriangles"].number, 12);
    EXPECT_EQ(root["coarsestTriangles"].number, 12);
    const Json& error = root["error"];
    ASSERT_EQ(error.items.size(), 4u);
    for (const Json& e : error.items) {
        // Even 50 % asks for 6 triangles, but the model has only its 12, so every row compares the
        // mesh with itself and the error is exactly 0.
        EXPECT_EQ(e["ourTriangles"].number, 12);
        EXPECT_EQ(e["ourHausdorff"].number, 0);
        if (e["refTriangles"].number == 0) {
            // Compares the text because number is 0 for a null as well, which would look like a
            // perfect match.
            EXPECT_EQ(e["refHausdorff"].text, "null");
        }
    }
    // 5 % of 12 is less than one triangle. This makes sure the null case above is really reached.
    EXPECT_EQ(error.items[3]["refTriangles"].number, 0);
}

}  // namespace
