#include "tools/runner/run_mesh.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tools/runner/run_folder.h"

namespace {

// A non-zero result ends nftw's walk, so the first entry that cannot be removed stops it.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

std::string LastLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line, last;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) last = line;
    }
    return last;
}

// Runs one step of the preparation with its output in `log`; the error text on failure.
int Step(const RunMeshInput& command, const std::string& tool, const std::vector<std::string>& args,
         const std::string& log, const std::string& what, RunError& error) {
    RunCommand child{tool, args, "", log, log, {}, true};
    RunChild c;
    if (RunChildStart(child, c, error) != 0) return 1;
    RunChildWaitProgress(c, command.stop, what);
    // Tested before the exit code, so a tool cut short by the interruption is not reported as a
    // failed tool.
    if (command.stop && *command.stop) {
        error.set("interrupted while %s", what.c_str());
        return 1;
    }
    if (c.code != 0) {
        const std::string last = LastLine(log);
        error.set("%s: %s %s%s%s", command.mesh.c_str(), tool.c_str(), RunExitText(c.code).c_str(),
                  last.empty() ? "" : ": ", last.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int RunRemoveTree(const std::string& path) {
    // FTW_DEPTH hands over a folder's contents before the folder, which must be empty to be
    // removed; FTW_PHYS removes a symbolic link itself, not its target. A path that does not exist
    // counts as removed.
    return nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0 || errno == ENOENT ? 0 : 1;
}

int RunModelHash(const std::string& models, const RunRowInfo& row, std::string& hex, RunError& error) {
    const std::string folder = models + (*row.modelFolder ? std::string("/") + row.modelFolder : "");
    return RunHashFiles(folder, std::vector<std::string>(std::begin(row.files), std::end(row.files)), hex, error);
}

std::vector<std::string> RunModelNotes(const std::string& prepLog) {
    std::vector<std::string> notes;
    std::ifstream in(prepLog, std::ios::binary);
    std::string line;
    bool full = false;  // the notes after the full-detail model's line are about that one
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.compare(0, 6, "wrote ") == 0) full = line.find("/full: ") != std::string::npos;
        if (full) continue;
        if (line.compare(0, 5, "note ") == 0) {
            size_t start = 5;
            while (start < line.size() && line[start] == ' ') ++start;
            notes.push_back(line.substr(start));
        } else if (line.find(": warning: ") != std::string::npos) {
            notes.push_back("warning: " + line.substr(line.find(": warning: ") + 11));
        }
    }
    return notes;
}

int RunModelLevels(const std::string& models) {
    std::ifstream in(models + "/t72d_dlod.txt", std::ios::binary);
    int levels = 0;
    return in >> levels && levels > 0 ? levels : 0;
}

int RunPrepareMesh(const RunMeshInput& command, RunError& error) {
    const std::string fresh = command.models + ".part-" + std::to_string(getpid());
    const std::string old = command.models + ".old-" + std::to_string(getpid());
    RunRemoveTree(fresh);
    if (mkdir(fresh.c_str(), 0755) != 0 || mkdir((fresh + "/full").c_str(), 0755) != 0) {
        error.set("cannot make the folder %s: %s", fresh.c_str(), std::strerror(errno));
        RunRemoveTree(fresh);
        return 1;
    }
    const std::string log = command.models + ".prep-" + std::to_string(getpid()) + ".log";
    std::printf("Preparing %s in %s\n", command.mesh.c_str(), command.models.c_str());
    std::fflush(stdout);
    std::vector<std::string> prepArgs{"--out", fresh, "--full-out", fresh + "/full", command.mesh};
    if (!command.up.empty()) prepArgs.insert(prepArgs.end(), {"--up", command.up});
    int failed = Step(command, command.lodprep, prepArgs, log, "preparing " + command.mesh, error);
    // lodprep's summary and notes stay with the model; the flight tool's lines are not kept.
    if (!failed && RunCopyFile(log, fresh + "/prep.txt", error) != 0) failed = 1;
    if (!failed) failed = Step(command, command.lodflight, {"--out", fresh}, log, "writing the flight", error);
    std::remove(log.c_str());
    if (!failed && command.hashes) {
        command.hashes->clear();
        for (RunRowKind kind : {RunRowKind::SWPM, RunRowKind::DLOD, RunRowKind::FULL}) {
            std::string hex;
            if (RunModelHash(fresh, RunRowOf(kind), hex, error) != 0) {
                failed = 1;
                break;
            }
            command.hashes->emplace_back(RunRowOf(kind).name, hex);
        }
    }
    if (failed) {
        RunRemoveTree(fresh);
        return 1;
    }
    if (command.notes) *command.notes = RunModelNotes(fresh + "/prep.txt");
    struct stat st;
    const bool hadOld = lstat(command.models.c_str(), &st) == 0;
    if ((hadOld && rename(command.models.c_str(), old.c_str()) != 0) ||
        rename(fresh.c_str(), command.models.c_str()) != 0) {
        error.set("cannot put the prepared model in place as %s: %s", command.models.c_str(), std::strerror(errno));
        if (hadOld) rename(old.c_str(), command.models.c_str());
        RunRemoveTree(fresh);
        return 1;
    }
    if (hadOld) RunRemoveTree(old);
    return 0;
}
