// A model folder made from a mesh of the user's, and the folder for flying by hand.
//
// Contract:
//  - RunPrepareMesh makes `models` from `mesh` in one preparation: `lodprep --out M
//    --full-out M/full MESH [--up AXIS]` writes the level-of-detail model and the full-detail model
//    (the same vertex file), then `lodflight --out M` the default flight. All of it goes
//    to a fresh folder beside `models`, which is renamed into place only when every step
//    worked (an older folder of that name is replaced then); on failure nothing is left
//    and the error text names the mesh and the tool's last line. Prints a progress line
//    at least every 10 s; stops when `*stop` turns non-zero.
//    The prepared folder keeps lodprep's output as prep.txt.
//  - Before the folder is put in place, the files of each model in it are hashed (as
//    RunModelHash does) into `hashes`, so that a run can tell when another preparation has
//    replaced the folder since; lodprep's "note" and "warning" lines go to `notes`.
//  - RunModelHash hashes the files one row reads (RunHashFiles over the row's model folder
//    below `models`); RunModelNotes reads the notes of a prep.txt (none without one), and
//    RunModelLevels the level count of a model folder (the first number of t72d_dlod.txt;
//    0 when it cannot be read).
//  - RunRemoveTree removes a folder and everything below it.
#pragma once

#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/runner/run_child.h"
#include "tools/runner/run_options.h"

struct RunMeshInput {
    std::string mesh;
    std::string models;
    std::string lodprep;
    std::string lodflight;
    const volatile sig_atomic_t* stop = nullptr;
    std::vector<std::pair<std::string, std::string>>* hashes = nullptr;  // row name ("swpm"), hash
    std::vector<std::string>* notes = nullptr;
    std::string up{};  // passed on as lodprep's --up when not empty
};

int RunPrepareMesh(const RunMeshInput& command, RunError& error);
int RunModelHash(const std::string& models, const RunRowInfo& row, std::string& hex, RunError& error);
std::vector<std::string> RunModelNotes(const std::string& prepLog);
int RunModelLevels(const std::string& models);
int RunRemoveTree(const std::string& path);
