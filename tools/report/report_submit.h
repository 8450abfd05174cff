// The report page's section on the submission figure: every row's frame rate on the
// flight under GALLIUM_NOOP=1 (drawing free), its speed-up over the per-tank path and the
// profile shares, from summary.json's "submission" members, with what the figure stands for.
// The sentence of a figure not measured when no row has it. Allocation by the standard
// containers; nothing here touches files.
#pragma once

#include <string>

#include "tools/report/report_run.h"

std::string ReportSubmission(const ReportRun& run);
