// A model folder made from a mesh of the user's, and the folder for flying by hand.
//
// Contract:
//  - RunPrepareMesh makes `models` from `mesh` in one preparation: `lodprep --out M
//    --full-out M/full MESH` writes the level-of-detail model and the full-detail model
//    (the same vertex file), then `lodflight --out M` the default flight. All of it goes
//    to a fresh folder beside `models`, which is renamed into place only when every step
//    worked (an older folder of that name is replaced then); on failure nothing is left
//    and the error text names the mesh and the tool's last line. Prints a progress line
//    at least every 10 s; stops when `*stop` turns non-zero.
//  - RunRemoveTree removes a folder and everything below it.
#pragma once

#include <signal.h>

#include <string>

#include "tools/runner/run_child.h"

struct RunMeshInput {
    std::string mesh;
    std::string models;
    std::string lodprep;
    std::string lodflight;
    const volatile sig_atomic_t* stop = nullptr;
};

int RunPrepareMesh(const RunMeshInput& command, RunError& error);
int RunRemoveTree(const std::string& path);
