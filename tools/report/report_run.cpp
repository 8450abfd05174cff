#include "tools/report/report_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/report/report_fields.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* CSV_HEADER = "program,second,triangles_per_second,fps";
constexpr int CMD_GEOMORPHING = 40007;

// One CSV field at `pos` (quoted with "" for a quote, or bare up to the next comma).
bool CsvField(const std::string& line, size_t& pos, std::string& field) {
    field.clear();
    // On success `pos` ends on the start of the next field, or at the end of the line. Example:
    // for "a ""b""",7 the field becomes a "b" and pos lands on the 7.
    if (pos < line.size() && line[pos] == '"') {
        bool closed = false;
        for (++pos; pos < line.size() && !closed; ++pos) {
            // A quote inside a quoted field is either the first of a doubled pair, which stands
            // for one quote, or the closing one; looking one character ahead tells them apart.
            if (line[pos] != '"') {
                field += line[pos];
            } else if (pos + 1 < line.size() && line[pos + 1] == '"') {
                field += '"';
                ++pos;
            } else {
                closed = true;
            }
        }
        // After the closing quote only a comma or the end of the line may follow, so "ab"c is
        // refused, as is a quote that is not closed.
        if (!closed || (pos < line.size() && line[pos] != ',')) return false;
    } else {
        const size_t comma = line.find(',', pos);
        field = line.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? line.size() : comma;
    }
    if (pos < line.size()) ++pos;  // the comma
    return true;
}

// The whole string must be a number: 12x leaves `end` short of the end. The empty string needs its
// own test, because strtod would consume nothing and `end` would still match. isfinite turns away
// inf and nan, which strtod accepts.
bool FiniteNumber(const std::string& s, double* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(*v);
}

// The returned pointer goes into the vector, so the next push_back may invalidate it; callers use
// it at once and do not keep it. With `add` false an unknown name gives null.
ReportProgram* FindOrAdd(std::vector<ReportProgram>& programs, const std::string& name, bool add) {
    for (ReportProgram& p : programs)
        if (p.name == name) return &p;
    if (!add) return nullptr;
    programs.push_back(ReportProgram{name, "", ReportJson::object(), {}});
    return &programs.back();
}

// Each row's folder inside the run folder, when it exists.
void FindFolders(ReportRun& run) {
    for (ReportProgram& p : run.programs) {
        std::string folder = ReportString(p.summary, "folder");
        if (folder.empty()) {
            folder = p.name;
            std::replace(folder.begin(), folder.end(), ' ', '_');
        }
        // The error_code overload keeps a missing or unreadable folder from throwing; the row then
        // keeps its empty `folder`. A name containing ".." is not followed, so the path does not
        // climb out of the run folder.
        std::error_code ec;
        if (folder.find("..") == std::string::npos && fs::is_directory(run.dir + "/" + folder, ec)) p.folder = folder;
    }
}

}  // namespace

void ReportListFiles(const std::string& dir, std::vector<ReportFile>& files) {
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, ec), end;
    // An error while walking ends the loop without throwing, and the files found up to then stay
    // in the list.
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const unsigned long long bytes = it->file_size(ec);
        files.push_back({fs::relative(it->path(), dir, ec).generic_string(), ec ? 0 : bytes});
    }
    // Directory order is unspecified, so sorting makes the list the same from one reading to the
    // next. It sorts the whole vector, including entries the caller had in it before.
    std::sort(files.begin(), files.end(), [](const ReportFile& a, const ReportFile& b) { return a.path < b.path; });
}

bool ReportReadFile(const std::string& path, std::string& out) {
    out.clear();
    std::error_code ec;
    // fopen can succeed on a directory on some systems, so the type is tested first.
    if (!fs::is_regular_file(path, ec)) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart. After an error
    // `out` still holds the part that was read.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

const ReportJson* ReportMember(const ReportJson& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    // A JSON null counts as missing. The pointer refers into `object`, so it is good only while
    // that object lives and is not changed.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool ReportNumber(const ReportJson& object, const char* key, double* value) {
    const ReportJson* m = ReportMember(object, key);
    // When the member is missing or no number, *value is left as the caller set it.
    if (!m || !m->is_number()) return false;
    *value = m->get<double>();
    return std::isfinite(*value);
}

std::string ReportString(const ReportJson& object, const char* key) {
    const ReportJson* m = ReportMember(object, key);
    return m && m->is_string() ? m->get<std::string>() : std::string();
}

const ReportProgram* ReportFindProgram(const ReportRun& run, const std::string& name) {
    for (const ReportProgram& p : run.programs)
        if (p.name == name) return &p;
    return nullptr;
}

int ReportReadSummary(const std::string& text, ReportRun& run, ReportError& error) {
    run.summary = ReportJson::parse(text, nullptr, false);
    if (run.summary.is_discarded() || !run.summary.is_object()) {
        error.set("not a JSON object");
        return 1;
    }
    const ReportJson* programs = ReportMember(run.summary, "programs");
    if (!programs || !programs->is_array()) {
        error.set("no \"programs\" list");
        return 1;
    }
    for (const ReportJson& p : *programs) {
        const std::string name = ReportString(p, "program");
        if (!name.empty()) FindOrAdd(run.programs, name, true)->summary = p;
    }
    if (run.programs.empty()) {
        error.set("names no program");
        return 1;
    }
    run.baseline = ReportString(run.summary, "baseline");
    std::vector<std::string> wrong;
    ReportCheckSummary(run.summary, wrong);
    for (const std::string& w : wrong) run.problems.push_back("summary.json: " + w);
    return 0;
}

int ReportParseResultsCsv(const std::string& text, std::vector<ReportProgram>& programs, std::string* problem) {
    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // Files with CRLF line ends are accepted; without this the header comparison below would
        // fail on them.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNo == 1) {
            if (line != CSV_HEADER) {
                *problem = std::string("results.csv: line 1 is not \"") + CSV_HEADER + "\"";
                return 1;
            }
            continue;
        }
        // Blank lines are skipped but already counted, so the number in an error message is the
        // line's number in the file.
        if (line.empty()) continue;
        size_t pos = 0;
        std::string name, f[3];
        ReportLine l;
        bool ok = CsvField(line, pos, name) && !name.empty();
        // Testing `pos` before each number catches a line that ends too early: "x,1,2" has no
        // third number left to read.
        for (int i = 0; ok && i < 3; ++i) ok = pos < line.size() && CsvField(line, pos, f[i]);
        ok = ok && pos == line.size() && FiniteNumber(f[0], &l.second) && FiniteNumber(f[1], &l.trianglesPerSecond) &&
             FiniteNumber(f[2], &l.fps);
        if (!ok) {
            *problem = "results.csv: line " + std::to_string(lineNo) + " is not a program and three numbers";
            return 1;
        }
        // Lines are added as they are read, so after an error further down the good lines above it
        // are still in `programs`, and ReportReadRun uses them.
        FindOrAdd(programs, name, true)->lines.push_back(l);
    }
    if (lineNo == 0) {
        *problem = "results.csv is empty";
        return 1;
    }
    return 0;
}

ReportDemo ReportParseDemo(const std::string& text) {
    ReportDemo demo;
    demo.found = true;
    struct Toggle {
        int segment;
        double ms;
    };
    // Each event is kept with its segment, the number of RESTs before it, because which segment is
    // the flight is known only when the whole text has been read.
    std::vector<Toggle> toggles;
    int segment = 0;
    double clock = 0, closeMs = -1;
    int closeSegment = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        unsigned long stamp = 0;
        char command[8] = {};
        int message = 0, param = 0;
        const int n = std::sscanf(line.c_str(), "%lu %7s %d %d", &stamp, command, &message, &param);
        if (n < 2) continue;
        // Stamps that go backwards do not turn the clock back: after 100, a line stamped 50 is due
        // at 100.
        clock = std::max(clock, static_cast<double>(stamp));
        if (std::strncmp(command, "REST", 4) == 0) {
            ++segment;
            clock = 0;
        } else if (std::strncmp(command, "WMSG", 4) == 0 && n == 4 && message == 273 && param == CMD_GEOMORPHING) {
            toggles.push_back({segment, clock});
        } else if (std::strncmp(command, "WMSG", 4) == 0 && n >= 3 && message == 16 && closeMs < 0) {
            closeMs = clock;
            closeSegment = segment;
        }
    }
    // Only the clock after the last REST is the flight's; earlier lines fall at its start.
    const auto flightMs = [&](int seg, double ms) { return seg == segment ? ms : 0.0; };
    demo.endSeconds = (closeMs >= 0 ? flightMs(closeSegment, closeMs) : clock) / 1000.0;
    bool on = true;
    double offSince = 0;
    // Toggles before the last REST move to 0 s but still switch the state. Example: one toggle
    // before REST, then toggles at 12 s and 20 s and an end at 30 s give the stretches 0 to 12 and
    // 20 to 30. Two toggles before REST cancel out, and the s > offSince test drops their empty
    // stretch.
    for (const Toggle& t : toggles) {
        const double s = flightMs(t.segment, t.ms) / 1000.0;
        if (on) offSince = s;
        if (!on && s > offSince) demo.geomorphingOff.push_back({offSince, s});
        on = !on;
    }
    // Geomorphing still off at the end closes its stretch there.
    if (!on && demo.endSeconds > offSince) demo.geomorphingOff.push_back({offSince, demo.endSeconds});
    return demo;
}

int ReportReadRun(const std::string& dir, ReportRun& run, ReportError& error) {
    run = ReportRun();
    run.dir = dir;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error.set("%s is not a folder", dir.c_str());
        return 1;
    }
    // Resolving the path also removes a trailing slash, after which filename() would be empty. If
    // it cannot be resolved, the name is taken from the path as given.
    const fs::path canonical = fs::canonical(dir, ec);
    run.stamp = (ec ? fs::path(dir) : canonical).filename().string();
    std::string text;
    if (!ReportReadFile(dir + "/summary.json", text)) {
        error.set("cannot read %s/summary.json", dir.c_str());
        return 1;
    }
    if (ReportReadSummary(text, run, error) != 0) {
        // The message is copied before `error` is set anew, as the new text contains the old one.
        const std::string said = error.get();
        error.set("%s/summary.json: %s", dir.c_str(), said.c_str());
        return 1;
    }
    FindFolders(run);
    if (ReportReadFile(dir + "/results.csv", text)) {
        run.hasResultsCsv = true;
        std::vector<ReportProgram> fromCsv;
        std::string problem;
        if (ReportParseResultsCsv(text, fromCsv, &problem) != 0) run.problems.push_back(problem);
        for (ReportProgram& p : fromCsv) {
            // Only programs named in summary.json get lines; names found just in the CSV are
            // dropped here.
            ReportProgram* known = FindOrAdd(run.programs, p.name, false);
            if (known) known->lines = std::move(p.lines);
        }
    }
    // The first row whose folder holds a readable demo.txt supplies the demo for the whole run.
    for (const ReportProgram& p : run.programs) {
        if (p.folder.empty() || !ReportReadFile(dir + "/" + p.folder + "/demo.txt", text)) continue;
        run.demo = ReportParseDemo(text);
        break;
    }
    ReportListFiles(dir, run.files);
    return 0;
}

void ReportFlatten(const ReportJson& value, const std::string& prefix, ReportPairs& out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it)
            ReportFlatten(*it, prefix.empty() ? it.key() : prefix + "." + it.key(), out);
    } else if (value.is_array() && !value.empty() && value.front().is_object()) {
        for (size_t i = 0; i < value.size(); ++i) ReportFlatten(value[i], prefix + "[" + std::to_string(i) + "]", out);
    } else {
        out.emplace_back(prefix, value.is_string() ? value.get<std::string>() : value.dump());
    }
}
