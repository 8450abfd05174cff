#include "tools/runner/run_submit.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

std::vector<RunFigureJob> RunSubmitJobs(const RunRowInfo& row, const std::string& folder, const std::string& perf,
                                        std::string& note) {
    if (!row.submitTool) return {};
    const std::string tool = perf + "/" + row.submitTool + "_submit";
    if (access(tool.c_str(), X_OK) != 0) {
        note = std::string(row.label) + ": no " + tool + " in the build, so no submission figure";
        return {};
    }
    std::vector<RunFigureJob> jobs;
    auto add = [&](bool batched) {
        const std::string part = batched ? "submit-batched" : "submit-tank";
        std::vector<std::string> args = {"demo.txt", "--noop"};
        // A batched row's demo switches the batched draws on itself.
        if (batched && !row.batched) args.push_back("--batched");
        jobs.push_back({std::string(row.label) + " submission figure" + (batched ? ", batched" : ""), tool, args,
                        folder, part + ".part", part + ".log", "submit.txt", "submit.log", "submission"});
    };
    if (!row.batched) add(false);
    if (row.batched || row.figureTool) add(true);
    std::ofstream(folder + "/submit.txt", std::ios::trunc);
    std::ofstream(folder + "/submit.log", std::ios::trunc);
    return jobs;
}

int RunMarkDemoBatched(const std::string& demoPath, RunError& error) {
    std::string text;
    {
        std::ifstream in(demoPath, std::ios::binary);
        if (!in) {
            error.set("%s: cannot read the run's copy of the demo", demoPath.c_str());
            return 1;
        }
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    const std::string temporary = demoPath + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << "0000000 WMSG 273 40017 0\r\n" << text;
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            error.set("%s: cannot write the demo with batched draws", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), demoPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        error.set("%s: cannot put the demo with batched draws in place", demoPath.c_str());
        return 1;
    }
    return 0;
}
