// The few lines the tool prints on every run: what was read, what was repaired, what
// was written, and how long it took; also as a JSON object for --json.
#pragma once

#include <string>

#include "tools/prep/pipeline.h"

std::string PrepFormatSummary(const PrepResult& res, const std::string& outDir, double seconds);
// The "wrote" line (and the note, if any) of a model written to `outDir`.
std::string PrepFormatWritten(const PrepResult& res, const std::string& outDir);
// One JSON object (no trailing comma or line end).
std::string PrepFormatSummaryJson(const PrepResult& res, double seconds, const char* indent);
