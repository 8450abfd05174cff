// dlod_demo: the discrete level-of-detail benchmark.
#include "shell/entry.h"

int main() { return ProgramEntry(); }
