// lodsummary: turns the folders of a benchmark run into results.csv, summary.json and the
// table printed at the end of the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/summary/summary.h"
#include "tools/summary/summary_write.h"

namespace {

// Goes to stdout with exit status 0 when help was asked for, and to stderr with status 2 after bad
// arguments.
void Usage(FILE* f) {
    std::fprintf(f,
                 "usage: lodsummary [--out DIR] [--baseline LABEL] [--provenance FILE] LABEL=FOLDER...\n"
                 "Reads each FOLDER's results.txt (the program's results lines), report.txt (its\n"
                 "standard output with the closing profile report), status.txt (one line: how\n"
                 "the run of that program ended) and, when present, limit.txt, popping.txt and\n"
                 "image_error.txt (the renderer's limit, the popping figure, the image error), writes DIR/results.csv "
                 "and DIR/summary.json and\n"
                 "prints the summary table.\n"
                 "\n"
                 "  --out DIR         where the two files go (default: current directory)\n"
                 "  --baseline LABEL  the row the speed-ups are taken over (default \"full detail\")\n"
                 "  --provenance FILE what ran (\"key<TAB>value\" lines, written by the runner): put at the\n"
                 "                    head of summary.json as \"run\" and printed before the table\n"
                 "\n"
                 "Exit status: 0 done, 1 a file could not be written, 2 bad arguments or record, 3 a results\n"
                 "file could not be read (the files are written all the same).\n");
}

// The whole file, or false when it cannot be opened.
bool ReadWhole(const std::string& path, std::string& out) {
    // LoadProgram reads several files into the same string, so clearing it first keeps the text of
    // one file from passing for that of a missing one.
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return true;
}

// The file is closed before `ok` is looked at, so it is closed after a short write too, and a
// flush that fails on closing counts as a failure.
bool WriteWhole(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Reads one program's folder; false when its results.txt exists but cannot be read.
bool LoadProgram(const std::string& label, const std::string& folder, SummaryProgram& p) {
    p.name = label;
    std::string text;
    if (ReadWhole(folder + "/status.txt", text)) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        p.status = text.substr(0, text.find('\n'));
    }
    bool readable = true;
    if (!ReadWhole(folder + "/results.txt", text)) {
        p.resultsError = "no results.txt";
    } else {
        SummaryError error;
        if (SummaryParseResults(text, p.lines, &p.droppedPartial, error) != 0) {
            p.resultsError = std::string("results.txt: ") + error.get();
            p.lines.clear();
            readable = false;
        }
    }
    if (ReadWhole(folder + "/report.txt", text)) p.hasReport = SummaryParseReport(text, p.report) == 0;
    // The figures the runner cut short ("limit", "popping", "image_error", a line each in
    // interrupted.txt) are no figures, whatever their files hold.
    if (ReadWhole(folder + "/interrupted.txt", text)) {
        for (const char* figure : {"limit", "popping", "image_error"})
            if (("\n" + text).find(std::string("\n") + figure + "\n") != std::string::npos)
                (figure[0] == 'l' ? p.limitStatus : figure[0] == 'p' ? p.poppingStatus : p.imageStatus) = "interrupted";
    }
    // The renderer's limit and the popping figure, when the run measured them.
    SummaryError figureError;
    if (ReadWhole(folder + "/limit.txt", text) && SummaryParseLimit(text, p.limit, figureError) != 0)
        p.figuresError = figureError.get();
    if (ReadWhole(folder + "/popping.txt", text) && SummaryParsePopping(text, p.popping, figureError) != 0)
        p.figuresError = figureError.get();
    // A submission figure cut short is left out: its flights did not all end.
    const bool submitCut =
        ReadWhole(folder + "/interrupted.txt", text) && ("\n" + text).find("\nsubmission\n") != std::string::npos;
    if (!submitCut && ReadWhole(folder + "/submit.txt", text) && SummaryParseSubmit(text, p.submit, figureError) != 0)
        p.figuresError = figureError.get();
    ErrorText<256> imageError;
    if (ReadWhole(folder + "/image_error.txt", text)) {
        p.hasImage = SummaryParseImage(text, p.image, imageError) == 0;
        if (!p.hasImage) p.figuresError = imageError.get();
    }
    // What the runner measured about the row: the results lines before the flight (by the
    // clock; without the file, the first line alone) and the model's levels and notes.
    if (ReadWhole(folder + "/lines_before_flight.txt", text)) {
        char* end = nullptr;
        const long n = std::strtol(text.c_str(), &end, 10);
        if (end != text.c_str() && n >= 1 && n < 1000000) p.linesBeforeFlight = static_cast<int>(n);
    }
    if (ReadWhole(folder + "/model.txt", text)) {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.compare(0, 7, "levels\t") == 0) p.modelLevels = std::atoi(line.c_str() + 7);
            if (line.compare(0, 5, "note\t") == 0) p.modelNotes.push_back(line.substr(5));
        }
    }
    if (!p.limitStatus.empty()) p.limit.clear();
    if (!p.poppingStatus.empty()) p.popping.clear();
    if (!p.imageStatus.empty()) p.hasImage = false;
    if (p.status.empty()) p.status = p.lines.empty() ? "no results" : "ok";
    SummaryCompute(p);
    return readable;
}

// The figures follow the flight's camera from its DATA lines; on a flight flown with keys
// they sample one frame or one view, and say so instead of passing for figures of the flight.
std::string FiguresNote(const SummaryProgram& p) {
    for (const SummaryPopping& r : p.popping)
        if (r.frames <= 1)
            return "the popping figure sampled " + std::to_string(r.frames) +
                   " frame(s) of this flight, so it says nothing about it (the figure tools follow a camera set "
                   "by DATA lines; a flight flown with keys has none)";
    // At least two points are needed before equal counts mean anything. Three points of 5000
    // triangles each give the note; 5000, 5000 and 4990 do not.
    bool allAlike = p.limit.size() >= 2;
    for (const SummaryLimitPoint& l : p.limit) allAlike = allAlike && l.triangles == p.limit[0].triangles;
    if (allAlike)
        return "every point of the limit figure drew the same triangles, so it shows one view, not the flight";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir = ".", baseline = "full detail", provenance;
    std::vector<SummaryProgram> programs;
    bool allReadable = true;
    // Folders are loaded as their arguments are met, but the option values are used only after the
    // loop, so options may also follow the folders. A repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        }
        // An option in last place has no value and falls through to the check below, which rejects
        // it for its leading dash.
        if ((a == "--out" || a == "--baseline" || a == "--provenance") && i + 1 < argc) {
            (a == "--out" ? outDir : a == "--baseline" ? baseline : provenance) = argv[++i];
            continue;
        }
        // The first equals sign splits the argument, so a folder may contain one but a label may
        // not: "full detail=/runs/a=b" gives the label "full detail" and the folder "/runs/a=b".
        const size_t eq = a.find('=');
        if (a.empty() || a[0] == '-' || eq == std::string::npos || eq == 0 || eq + 1 == a.size()) {
            std::fprintf(stderr, "lodsummary: unexpected argument \"%s\"\n", a.c_str());
            Usage(stderr);
            return 2;
        }
        SummaryProgram p;
        // LoadProgram must stand left of the &&. The other way round, one unreadable folder would
        // keep all later ones from being loaded.
        allReadable = LoadProgram(a.substr(0, eq), a.substr(eq + 1), p) && allReadable;
        programs.push_back(std::move(p));
    }
    if (programs.empty()) {
        Usage(stderr);
        return 2;
    }
    SummaryRecord record;
    std::string recordText;
    SummaryError recordError;
    // The record is checked before anything is written, so a bad one leaves no new output files
    // behind. A file that cannot be opened and one that does not parse share the message; the
    // reason is added only when there is one.
    if (!provenance.empty() &&
        (!ReadWhole(provenance, recordText) || SummaryParseRecord(recordText, record, recordError) != 0)) {
        std::fprintf(stderr, "lodsummary: cannot read the record of the run %s%s%s\n", provenance.c_str(),
                     recordError.empty() ? "" : ": ", recordError.empty() ? "" : recordError.get());
        return 2;
    }
    const std::string csv = outDir + "/results.csv", json = outDir + "/summary.json";
    // The JSON file is not attempted once the CSV file has failed, and the message names both.
    if (!WriteWhole(csv, SummaryCsv(programs)) || !WriteWhole(json, SummaryJson(programs, baseline, record))) {
        std::fprintf(stderr, "lodsummary: cannot write %s or %s\n", csv.c_str(), json.c_str());
        return 1;
    }
    if (!record.empty()) std::printf("%s\n", SummaryRecordText(record).c_str());
    std::fputs(SummaryTable(programs, baseline).c_str(), stdout);
    // The notes come after the table, one line each, and a program may have several of them.
    for (const SummaryProgram& p : programs) {
        if (!p.resultsError.empty()) std::printf("%s: %s\n", p.name.c_str(), p.resultsError.c_str());
        if (!p.figuresError.empty()) std::printf("%s: %s\n", p.name.c_str(), p.figuresError.c_str());
        if (p.droppedPartial) std::printf("%s: its last results line was cut short and is left out\n", p.name.c_str());
        const std::string note = FiguresNote(p);
        if (!note.empty()) std::printf("%s: %s\n", p.name.c_str(), note.c_str());
    }
    // Unreadable results show only in the exit status by this point: both files and the table are
    // already out, with that program's row left without lines.
    return allReadable ? 0 : 3;
}
