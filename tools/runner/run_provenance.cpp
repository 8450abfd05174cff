#include "tools/runner/run_provenance.h"

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>

#include "profile/profile.h"
#include "tools/runner/run_folder.h"
#include "tools/runner/run_mesh.h"

namespace {

// Strips spaces and line ends from the back but only spaces from the front, so a leading tab
// stays. Text made of spaces alone comes back empty.
std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    size_t start = 0;
    while (start < s.size() && s[start] == ' ') ++start;
    return s.substr(start);
}

// Folds a failure of RunCapture into `code` as 1 and drops its error text, so callers have a
// single number to test. The output is returned even after a failure, because GlStrings looks in
// it for an "ERROR: " line.
std::string Capture(const std::string& program, const std::vector<std::string>& args, int* code) {
    RunCommand command{program, args, "", "", "/dev/null", {}, false};
    std::string out;
    RunError error;
    *code = 1;
    if (RunCapture(command, false, nullptr, out, code, error) != 0) *code = 1;
    return out;
}

// Without a source folder git is not run. Files that git does not track are left out of the status
// call, so they do not mark the tree as changed. If the status call fails, the hash is returned
// without a suffix.
std::string Commit(const std::string& source) {
    if (source.empty()) return "unknown";
    int code = 1;
    const std::string git = access("/usr/bin/git", X_OK) == 0 ? "/usr/bin/git" : "/bin/git";
    const std::string head = Trim(Capture(git, {"-C", source, "rev-parse", "HEAD"}, &code));
    if (code != 0 || head.empty()) return "unknown";
    const std::string changes =
        Trim(Capture(git, {"-C", source, "status", "--porcelain", "--untracked-files=no"}, &code));
    return code == 0 && !changes.empty() ? head + " + uncommitted changes" : head;
}

// Later lines overwrite earlier ones with the same prefix. The three entries are added whether or
// not the probe succeeded, so the record's keys do not depend on it.
void GlStrings(const std::string& probe, RunRecord& record) {
    int code = 1;
    const std::string out = Capture(probe, {}, &code);
    std::string vendor = "unknown", renderer = "unknown", version = "unknown";
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        // The count given to compare must equal the length of the prefix, and the same number cuts
        // the prefix off: 10 characters for "GL_VENDOR=".
        if (line.compare(0, 10, "GL_VENDOR=") == 0) vendor = line.substr(10);
        if (line.compare(0, 12, "GL_RENDERER=") == 0) renderer = line.substr(12);
        if (line.compare(0, 11, "GL_VERSION=") == 0) version = line.substr(11);
        if (line.compare(0, 7, "ERROR: ") == 0) renderer = "unknown (" + line.substr(7) + ")";
        start = end + 1;
    }
    // The exit text is used only when the probe printed neither a renderer nor an "ERROR: " line,
    // so a reason given by the probe itself is kept.
    if (code != 0 && renderer == "unknown") renderer = "unknown (" + probe + " " + RunExitText(code) + ")";
    record.emplace_back("gl_vendor", vendor);
    record.emplace_back("gl_renderer", renderer);
    record.emplace_back("gl_version", version);
}

// The model files of the rows that read from `sub` ("" or "full") of the model folder.
std::vector<std::string> FilesOf(const RunOptions& options, const std::string& sub) {
    std::vector<std::string> names;
    for (RunRowKind kind : options.rows) {
        const RunRowInfo& row = RunRowOf(kind);
        // A row counts only when its folder equals `sub`, so rows reading from the model folder
        // itself and rows reading from "full" get separate hashes.
        if (sub != row.modelFolder) continue;
        for (const char* f : row.files) {
            // A file that several rows share is listed once, at the place of its first use.
            bool seen = false;
            for (const std::string& n : names) seen = seen || n == f;
            if (!seen) names.push_back(f);
        }
    }
    return names;
}

}  // namespace

std::string RunCpuBrand() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.compare(0, 10, "model name") != 0) continue;
        const size_t colon = line.find(':');
        // The first "model name" line with a colon is enough, though the file repeats it for each
        // processor. Trim removes the space after the colon.
        if (colon != std::string::npos) return Trim(line.substr(colon + 1));
    }
    const char* brand = GetCpuBrand();
    return *brand ? std::string(brand) : std::string("unknown");
}

int RunProvenance(const RunOptions& options, const RunInputs& inputs, RunRecord& record, RunError& error) {
    record.clear();
    record.emplace_back("date", RunUtcNow("%Y-%m-%dT%H:%M:%SZ"));
    record.emplace_back("options", options.given.empty() ? "(none)" : options.given);
    record.emplace_back("commit", Commit(options.source));
    record.emplace_back("processor", RunCpuBrand());
    record.emplace_back("cores", std::to_string(sysconf(_SC_NPROCESSORS_ONLN)));
    GlStrings(inputs.glProbe, record);
    record.emplace_back("models", inputs.models);
    for (const char* sub : {"", "full"}) {
        const std::vector<std::string> names = FilesOf(options, sub);
        if (names.empty()) continue;
        std::string hex, list;
        const std::string folder = inputs.models + (*sub ? std::string("/") + sub : "");
        if (RunHashFiles(folder, names, hex, error) != 0) return 1;
        for (const std::string& n : names) list += (list.empty() ? "" : " ") + n;
        record.emplace_back(*sub ? "full_detail_model_hash" : "model_hash", hex);
        record.emplace_back(*sub ? "full_detail_model_files" : "model_files", list);
    }
    // Each model by itself, so that runs of different rows compare on the models both played.
    for (RunRowKind kind : options.rows) {
        const RunRowInfo& row = RunRowOf(kind);
        std::string hex;
        if (RunModelHash(inputs.models, row, hex, error) != 0) return 1;
        record.emplace_back(std::string("model_hash_") + row.name, hex);
    }
    std::string hex;
    record.emplace_back("demo", inputs.demo);
    if (RunHashFile(inputs.demo, hex, error) != 0) return 1;
    record.emplace_back("demo_hash", hex);
    record.emplace_back("mesh", inputs.mesh.empty() ? "none" : inputs.mesh);
    if (!inputs.mesh.empty()) {
        if (RunHashFile(inputs.mesh, hex, error) != 0) return 1;
        record.emplace_back("mesh_hash", hex);
    }
    record.emplace_back("curve", options.hasCurve ? options.curveText : "the programs' start values");
    return 0;
}

int RunWriteProvenance(const std::string& path, const RunRecord& record, RunError& error) {
    std::string text;
    for (const auto& kv : record) {
        std::string value = kv.second;
        for (char& c : value)
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        text += kv.first + '\t' + value + '\n';
    }
    return RunWriteText(path, text, error);
}

// Values are printed as they are here; the replacement of tabs and line ends applies only to the
// file.
std::string RunProvenanceHeader(const RunRecord& record) {
    std::string text;
    for (const auto& kv : record) text += "  " + kv.first + ": " + kv.second + "\n";
    return text;
}
