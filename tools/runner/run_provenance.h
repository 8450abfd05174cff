// What a run ran on and with: the record that summary.json and the printed header carry.
//
// Contract:
//  - RunProvenance collects, in a fixed order: the UTC date, the options as given, the
//    commit of the source tree (git; "unknown" outside a checkout, "+ uncommitted changes"
//    when the tree differs from it), the processor's brand string (/proc/cpuinfo "model
//    name", else the CPUID brand) and the number of processors online, the GL vendor,
//    renderer and version from the probe tool on the display in use ("unknown" when it
//    fails, with the reason), the model folder and the hash of each model the rows read,
//    "model_hash_swpm", "model_hash_dlod", "model_hash_full": each played model's own files
//    (RunModelHash), the demo and its hash, the source mesh and its hash, the curve.
//  - A file that cannot be read for its hash fails the collection (1, the error text).
//  - RunWriteProvenance writes "key<TAB>value" lines (tabs and line ends in values become
//    spaces); RunProvenanceHeader formats the lines printed before the rows play.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/runner/run_options.h"

using RunRecord = std::vector<std::pair<std::string, std::string>>;

struct RunInputs {
    std::string models;   // absolute
    std::string demo;     // absolute
    std::string mesh;     // absolute, or empty
    std::string glProbe;  // the probe tool
};

int RunProvenance(const RunOptions& options, const RunInputs& inputs, RunRecord& record, RunError& error);
int RunWriteProvenance(const std::string& path, const RunRecord& record, RunError& error);
std::string RunProvenanceHeader(const RunRecord& record);
std::string RunCpuBrand();
