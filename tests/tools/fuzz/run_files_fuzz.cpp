// libFuzzer target: arbitrary bytes as the files a benchmark run reads back: a results file,
// a program's output, the limit and popping figures and an image-error file for the summary,
// a demo for the check and the run's copy. A demo that passes the check must give a copy that
// passes it too and ends the program.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/flight/demo_check.h"
#include "tools/summary/summary.h"
#include "tools/summary/summary_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    SummaryProgram program;
    SummaryError error;
    if (SummaryParseResults(text, program.lines, &program.droppedPartial, error) == 0) SummaryCompute(program);
    SummaryReport report;
    SummaryParseReport(text, report);
    SummaryLimitFigures limit;
    if (SummaryParseLimit(text, program.limit, error) == 0) SummaryLimitShare(program.limit, &limit);
    SummaryParsePopping(text, program.popping, error);
    SummaryImage image;
    ErrorText<256> imageError;
    SummaryParseImage(text, image, imageError);

    DemoInfo info;
    DemoError demoError;
    if (DemoCheck(text, info, demoError) == 0) {
        DemoInfo played;
        const std::string copy = DemoForRun(text);
        if (DemoCheck(copy, played, demoError) != 0 || !played.closes) std::abort();
    }
    return 0;
}
