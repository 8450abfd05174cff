// The results file on its own: whole lines, and a write cut short in the middle of a line.
#include "app/results_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A disk that fills in the middle of the third line (the file-size limit stands in for it):
// the lines already written stay, the cut one goes, and the text says where the file ends.
TEST(ResultsFile, CutWriteKeepsTheWholeLinesAndSaysSo) {
    char dir[] = "/tmp/lod-results-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/results.txt";
    ResultsFile results;
    ResultsError error;
    ASSERT_EQ(ResultsOpen(results, path.c_str(), error), 0);
    const std::string line = "1000.000000\t10.000000\r\n";  // 23 bytes
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 2 * line.size() + 5;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int first = ResultsAppend(results, 1000.0, 10.0, error);
    const int second = ResultsAppend(results, 1000.0, 10.0, error);
    const int third = ResultsAppend(results, 1000.0, 10.0, error);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(results.file, nullptr) << "closed after the failure";
    EXPECT_EQ(Read(path), line + line);
    EXPECT_EQ(std::string(error.get()), path + " <- the results stopped after 46 bytes: cannot write: File too large");
    EXPECT_EQ(ResultsAppend(results, 1.0, 1.0, error), 0) << "a closed file takes nothing";
    ResultsClose(results);
    std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
