// The sliding-window reader on odd files: what cannot be opened as a regular file (a FIFO,
// a directory), what is empty, cut short, counts beyond any range, a 1 MB line, binary
// garbage, and a stream that fails with a read error. Each gives its file's text.
#include <string>

#include <gtest/gtest.h>

#include "lod/swpm/swpm_loader_detail.h"
#include "tests/swpm/odd_files.h"
#include "tests/swpm/swpm_test_files.h"

namespace {

using swpmtest::VertexFile;

class SwpmOddFiles : public swpmtest::ModelDir {};

enum Kind { TEXT, FIFO, DIRECTORY, READ_ERROR };

struct Odd {
    const char* name;
    const char* file;  // "vb.txt", "s.txt" or "e.txt"
    Kind kind;
    std::string text;      // TEXT and READ_ERROR: the content
    size_t goodBytes;      // READ_ERROR: bytes read before the error
    const char* expected;  // "%P" stands for the odd file's quoted path
};

using oddfiles::FailingOpen;
using oddfiles::OpenWithFailure;

TEST_F(SwpmOddFiles, EachGivesItsFilesText) {
    const std::string vb = VertexFile(4), seq = "1 1\nSTEP 1\n0 1 2\n";
    const std::string megabyteDigits(1 << 20, '7'), megabyteText(1 << 20, 'x');
    const Odd cases[] = {
        {"vertex file is a FIFO", "vb.txt", FIFO, "", 0, "unable to open VB"},
        {"vertex file is a directory", "vb.txt", DIRECTORY, "", 0, "unable to open VB"},
        {"empty vertex file", "vb.txt", TEXT, "", 0, "error reading VB"},
        {"vertex file cut short", "vb.txt", TEXT, "4\n0 0 0 0 0 1\n1 0", 0, "error reading VB"},
        {"vertex count beyond any range", "vb.txt", TEXT, "99999999999999999999\n", 0, "VB contains too many vertices"},
        {"negative vertex count beyond any range", "vb.txt", TEXT, "-99999999999999999999\n", 0,
         "VB contains a negative vertex count"},
        {"1 MB number in the vertex file", "vb.txt", TEXT, "1\n" + megabyteDigits + "\n", 0, "error reading VB"},
        {"coordinate beyond single precision", "vb.txt", TEXT, "1\n1e999 0 0 0 0 1\n", 0, "error reading VB"},
        {"garbage vertex file", "vb.txt", TEXT, oddfiles::Garbage(), 0, "error reading VB"},
        {"read error in the vertex file", "vb.txt", READ_ERROR, vb, 40, "error reading VB"},
        {"S file is a FIFO", "s.txt", FIFO, "", 0, "failed to open %P for reading"},
        {"S file is a directory", "s.txt", DIRECTORY, "", 0, "failed to open %P for reading"},
        {"E file is a FIFO", "e.txt", FIFO, "", 0, "failed to open %P for reading"},
        {"empty S file", "s.txt", TEXT, "", 0, "sequences do not match"},
        {"S file cut short in a step", "s.txt", TEXT, "1 1\nSTEP 2\n0 1 2\n", 0, "%P ends inside a step"},
        {"triangle count beyond any range", "s.txt", TEXT, "1 1\nSTEP 99999999999\n", 0,
         "step holds more than 170 triangles in %P at line 2"},
        {"vertex index beyond any range", "s.txt", TEXT, "1 1\nSTEP 1\n0 1 99999999999\n", 0,
         "vertex index out of range in %P at line 3"},
        {"1 MB line in the S file", "s.txt", TEXT, "1 1\n" + megabyteText + "\n", 0,
         "frame header without two numbers in %P at line 2"},
        // atoi numbers read garbage as some frames, which E does not pair with.
        {"garbage S file", "s.txt", TEXT, oddfiles::Garbage(), 0, "sequences do not match"},
        {"read error in the S file", "s.txt", READ_ERROR, seq, 4, "read error in %P at line 1"},
        {"read error in the E file", "e.txt", READ_ERROR, seq, 11, "read error in %P at line 2"},
    };
    for (const Odd& c : cases) {
        SCOPED_TRACE(c.name);
        WriteModel(vb, seq, seq);
        const std::string path = m_prefix + c.file;
        std::remove(path.c_str());
        if (c.kind == TEXT || c.kind == READ_ERROR) Write(c.file, c.kind == TEXT ? c.text : seq);
        if (c.kind == FIFO) {
            ASSERT_TRUE(oddfiles::MakeFifo(path));
        } else if (c.kind == DIRECTORY) {
            ASSERT_TRUE(oddfiles::MakeDirectory(path));
        }
        oddfiles::FailingText failing{c.text, c.goodBytes};
        FailingOpen open{c.file, &failing};
        SwpmMesh mesh;
        const int result =
            c.kind == READ_ERROR ? SwpmLoadFrom(mesh, m_prefix.c_str(), 0, OpenWithFailure, &open) : Load(mesh);
        EXPECT_EQ(result, 1);
        std::string expected = c.expected;
        const size_t at = expected.find("%P");
        if (at != std::string::npos) expected.replace(at, 2, "\"" + path + "\"");
        EXPECT_EQ(std::string(mesh.errorText.text), expected);
        mesh.destroy();
        std::remove(path.c_str());  // a FIFO, file or empty directory
    }
}

}  // namespace
