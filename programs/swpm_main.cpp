// swpm_demo: the sliding-window progressive mesh benchmark.
#include "shell/entry.h"

int main() { return ProgramEntry(); }
