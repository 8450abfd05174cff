// dlod_demo: the discrete level-of-detail benchmark.
#include "app/entry.h"

int main() { return ProgramEntry(); }
