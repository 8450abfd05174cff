// swpm_demo: the sliding-window progressive mesh benchmark.
#include "app/entry.h"

int main() { return ProgramEntry(); }
