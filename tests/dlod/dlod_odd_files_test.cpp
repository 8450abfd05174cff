// The discrete-level reader on odd files: what cannot be opened as a regular file (a FIFO,
// a directory), what is empty, cut short, counts beyond any range, a 1 MB line, binary
// garbage, and a stream that fails with a read error. Each gives its file's text; a
// history file that cannot be opened is a missing one.
#include <string>

#include <gtest/gtest.h>

#include "lod/dlod/dlod_loader_detail.h"
#include "tests/dlod/dlod_test_files.h"
#include "tests/swpm/odd_files.h"

namespace {

using dlodtest::VertexFile;

// Puts one odd file at a time into an otherwise good model and checks the loader's result, error
// text and console text. Each row first has the good files written, then replaces the one it
// names, and loads through DlodLoadFrom with a console kept in memory. Rows with a read error pass
// their own open function and context in place of the regular one. Files the loader must have end
// the load when they cannot be opened, while a history that cannot be opened only costs a console
// line.
class DlodOddFiles : public dlodtest::ModelDir {};

// TEXT, FIFO and DIRECTORY are made on disk. For READ_ERROR the disk file is left empty, and the
// content goes to the failing open function instead.
enum Kind { TEXT, FIFO, DIRECTORY, READ_ERROR };

struct Odd {
    const char* name;
    const char* file;  // "vb.txt", "dlod.txt" or "ds.txt"
    Kind kind;
    std::string text;      // TEXT and READ_ERROR: the content
    size_t goodBytes;      // READ_ERROR: bytes read before the error
    const char* expected;  // null: the model loads
    const char* console;
};

using oddfiles::FailingOpen;
using oddfiles::OpenWithFailure;

// Two levels of 2 and 1 triangles, 6 + 3 = 9 indices over four vertices; only vertex 3 is missing
// from the coarser level.
const char LEVELS[] = "2 9\r\nSTEP 2\r\n0 1 2\r\n0 2 3\r\nSTEP 1\r\n0 1 2\r\n";
// Vertex 3 finds its target 2 directly, so the unspoiled model loads with an empty console.
const char HISTORY[] = "1 4\r\nSTEP 0 3 2\r\nSTEP 0 2 1\r\n";
const char NO_HISTORY[] = "Loader: simplification history is not available\r\n";

TEST_F(DlodOddFiles, EachGivesItsFilesText) {
    const std::string vb = VertexFile(4), megabyteDigits(1 << 20, '7');
    const std::string levels = LEVELS, history = HISTORY;
    // The cut points are byte counts. 20 bytes of the level file end after the first of the two
    // announced triangles, 30 inside the second STEP, and 20 bytes of the history inside its
    // second record. 17 bytes of history are exactly the header and one whole record, where a
    // plain end of file would be accepted. The substr calls at 1 and 3 drop the old header numbers
    // and keep the rest.
    const Odd cases[] = {
        {"vertex file is a FIFO", "vb.txt", FIFO, "", 0, "unable to open VB", ""},
        {"vertex file is a directory", "vb.txt", DIRECTORY, "", 0, "unable to open VB", ""},
        {"read error in the vertex file", "vb.txt", READ_ERROR, vb, 40, "error reading VB", ""},
        {"level file is a FIFO", "dlod.txt", FIFO, "", 0, "unable to open DLOD IB", ""},
        {"level file is a directory", "dlod.txt", DIRECTORY, "", 0, "unable to open DLOD IB", ""},
        {"empty level file", "dlod.txt", TEXT, "", 0, "error reading DLOD IB", ""},
        {"level file cut short", "dlod.txt", TEXT, levels.substr(0, 20), 0, "error reading DLOD IB", ""},
        {"level count beyond any range", "dlod.txt", TEXT, "99999999999999999999" + levels.substr(1), 0,
         "error reading DLOD IB", ""},
        {"capacity beyond any range", "dlod.txt", TEXT, "2 99999999999999999999" + levels.substr(3), 0, nullptr, ""},
        {"triangle count beyond any range", "dlod.txt", TEXT, "1 9\r\nSTEP 99999999999999999999\r\n", 0,
         "DLOD IB contains more indices than its header allows", ""},
        {"vertex number beyond any range", "dlod.txt", TEXT, "1 3\r\nSTEP 1\r\n0 1 99999999999\r\n", 0,
         "DLOD IB contains a vertex number outside VB", ""},
        {"1 MB number in the level file", "dlod.txt", TEXT, "1 3\r\nSTEP 1\r\n" + megabyteDigits + "\r\n", 0,
         "error reading DLOD IB", ""},
        {"garbage level file", "dlod.txt", TEXT, oddfiles::Garbage(), 0, "error reading DLOD IB", ""},
        {"read error in the level file", "dlod.txt", READ_ERROR, levels, 30, "error reading DLOD IB", ""},
        {"history file is a FIFO", "ds.txt", FIFO, "", 0, nullptr, NO_HISTORY},
        {"history file is a directory", "ds.txt", DIRECTORY, "", 0, nullptr, NO_HISTORY},
        {"empty history file", "ds.txt", TEXT, "", 0, "error reading simplification history", ""},
        {"history cut short", "ds.txt", TEXT, history.substr(0, 20), 0, "error reading simplification history", ""},
        {"history header beyond any range", "ds.txt", TEXT,
         "99999999999999999999 -99999999999999999999" + history.substr(3), 0, nullptr, ""},
        {"history vertex beyond any range", "ds.txt", TEXT, "1 4\r\nSTEP 0 99999999999 2\r\n", 0,
         "simplification history contains a vertex number outside VB", ""},
        {"1 MB line in the history", "ds.txt", TEXT, "1 4\r\n" + megabyteDigits + "\r\n", 0,
         "error reading simplification history", ""},
        {"garbage history", "ds.txt", TEXT, oddfiles::Garbage(), 0, "error reading simplification history", ""},
        // A read error after whole records is no end of the file.
        {"read error in the history", "ds.txt", READ_ERROR, history, 17, "error reading simplification history", ""},
    };
    for (const Odd& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores all three files, so that nothing odd from the previous row remains.
        WriteModel(vb, LEVELS, HISTORY);
        const std::string path = m_prefix + c.file;
        // mkfifo and mkdir fail on a path that exists, so the good file has to go first.
        std::remove(path.c_str());
        if (c.kind == TEXT || c.kind == READ_ERROR) Write(c.file, c.kind == TEXT ? c.text.c_str() : "");
        // Opening a FIFO for reading normally waits for a writer, and there is none here: a loader
        // that did so would hang instead of failing.
        if (c.kind == FIFO) {
            ASSERT_TRUE(oddfiles::MakeFifo(path));
        } else if (c.kind == DIRECTORY) {
            ASSERT_TRUE(oddfiles::MakeDirectory(path));
        }
        oddfiles::FailingText failing{c.text, c.goodBytes};
        // Holds the address of `failing`, which must therefore live until the load is over.
        FailingOpen open{c.file, &failing};
        DlodModel model;
        char* text = nullptr;
        size_t size = 0;
        FILE* console = open_memstream(&text, &size);
        // Calls DlodLoadFrom directly because the fixture's Load is tied to the regular open
        // function.
        const int result = c.kind == READ_ERROR
                               ? DlodLoadFrom(model, m_prefix.c_str(), 0, OpenWithFailure, &open, console)
                               : DlodLoadFrom(model, m_prefix.c_str(), 0, FormatOpenForReading, nullptr, console);
        // Closing the stream brings `text` and `size` up to date; they must not be read before.
        // The buffer then belongs to the caller, hence the free.
        std::fclose(console);
        EXPECT_EQ(std::string(text, size), c.console);
        std::free(text);
        EXPECT_EQ(result, c.expected ? 1 : 0);
        // EXPECT_STREQ takes two null pointers as equal, so this one line also checks that a
        // successful load leaves no error text.
        EXPECT_STREQ(DlodModel::lastError(), c.expected);
        model.release();
        std::remove(path.c_str());  // a FIFO, file or empty directory
    }
}

}  // namespace
