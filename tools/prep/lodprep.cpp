// lodprep: writes the model files of both programs from the default tank or
// from a mesh file, and optionally reports how good they are.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "tools/prep/report.h"
#include "tools/prep/run_summary.h"

static void Usage(FILE* f) {
    std::fprintf(f,
                 "usage: lodprep [options] [MESH]\n"
                 "Writes t72_vb.txt, t72_s.txt, t72_e.txt (sliding-window mesh) and\n"
                 "t72d_vb.txt, t72d_dlod.txt, t72d_ds.txt (discrete levels).\n"
                 "\n"
                 "  MESH            OBJ, OFF, PLY or STL mesh, text or binary, or any format the importer\n"
                 "                  library reads: glTF (.gltf, .glb), COLLADA (.dae), FBX, 3DS, .x, AC3D,\n"
                 "                  Blender, LightWave and more (default: the built-in tank); a scene is\n"
                 "                  flattened with its node transforms into one mesh; points, lines,\n"
                 "                  materials and textures are left out with a note; polygons are cut\n"
                 "                  into triangles, degenerate, zero-area and repeated triangles dropped,\n"
                 "                  non-manifold edges and vertices kept apart (their borders locked),\n"
                 "                  vertex copies joined across edges flatter than 45 degrees\n"
                 "  --up AXIS       the file's axis that points up: x, y, z, -x, -y or -z (default: +y\n"
                 "                  for glTF and COLLADA, the file's own for FBX, otherwise +z); the mesh\n"
                 "                  is turned so that it points along +z\n"
                 "  -o, --out DIR   output directory, made when missing (default: current directory)\n"
                 "  --levels N      number of discrete levels, 6..10 (default 8)\n"
                 "  --base N        stop simplifying at N triangles (default 40)\n"
                 "  --finest N      simplify the mesh to at most N triangles first (default: only as\n"
                 "                  far as needed to fit 65535 vertices, the programs' 16-bit indices)\n"
                 "  --frame-close TOL[,SLACK[,GROWTH[,SHARE[,SHARE0]]]]  when a frame closes:\n"
                 "                  once it has removed its minimum share of triangles (SHARE at the\n"
                 "                  full mesh, going linearly to SHARE0 towards none), at the first\n"
                 "                  collapse that costs more than w * (1 + TOL * c) + SLACK * c, w the\n"
                 "                  cheapest collapse left for the next frame, c = (start / live\n"
                 "                  triangles)^GROWTH; costs are error^1/4 relative to the bounding\n"
                 "                  box; TOL < 0: take every collapse that fits (longest frames)\n"
                 "                  (default 0.3,0.002,0.25,0.09,0.28)\n"
                 "  --frame-lead SHARE  a frame also closes as soon as more collapses cheaper than its next\n"
                 "                  one wait than SHARE x (live triangles / 2): how far it may run ahead\n"
                 "                  of the plain cost order; negative: no such limit (default 0.35)\n"
                 "  --no-frame-scheduling  plain quadric order (more frames; for comparison)\n"
                 "  --full-out DIR  also write the full-detail model of the same prepared mesh to DIR:\n"
                 "                  the same vertex files, every window and level the whole mesh (no\n"
                 "                  level of detail), for measuring what the level of detail saves\n"
                 "  --full-detail   write only the full-detail model (to --out)\n"
                 "  --report        print figures measured on the written files after the summary\n"
                 "  --json          print the summary and the report as JSON (the summary lines go\n"
                 "                  to standard error)\n"
                 "  -h, --help      this text\n");
}

// Uses standard error so that standard output holds nothing but the summary or the JSON.
static void PrintWarnings(const PrepResult& res) {
    for (const std::string& w : res.summary.read.warnings)
        std::fprintf(stderr, "lodprep: \"%s\": warning: %s\n", res.summary.source.c_str(), w.c_str());
}

// Accepts a whole decimal number from 0 to 1000000 and leaves v alone otherwise. "12x" fails
// because end does not reach the terminator, and "" fails on the first test. A number too large
// for long is clamped by strtol and then fails the range test, so the cast to int cannot overflow.
static bool ParseInt(const char* s, int& v) {
    char* end = nullptr;
    long x = std::strtol(s, &end, 10);
    if (!*s || *end || x < 0 || x > 1000000) return false;
    v = int(x);
    return true;
}

static int Run(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    PrepOptions opt;
    bool report = false, json = false, fullDetail = false;
    std::string fullOut;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lodprep: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (a == "-o" || a == "--out") {
            opt.outDir = value("--out");
        } else if (a == "--levels") {
            if (!ParseInt(value("--levels"), opt.levels)) {
                std::fprintf(stderr, "lodprep: --levels needs a number\n");
                return 2;
            }
        } else if (a == "--base") {
            if (!ParseInt(value("--base"), opt.simplify.targetTriangles)) {
                std::fprintf(stderr, "lodprep: --base needs a number\n");
                return 2;
            }
        } else if (a == "--finest") {
            if (!ParseInt(value("--finest"), opt.finest) || opt.finest == 0) {
                std::fprintf(stderr, "lodprep: --finest needs a number of triangles\n");
                return 2;
            }
        } else if (a == "--frame-lead") {
            const char* text = value("--frame-lead");
            char* end = nullptr;
            const double lead = std::strtod(text, &end);
            if (!*text || *end || !(lead < 1)) {
                std::fprintf(stderr, "lodprep: --frame-lead needs a share below 1 (negative: off)\n");
                return 2;
            }
            opt.simplify.frameLead = float(lead);
        } else if (a == "--up") {
            const std::string axis = value("--up");
            static const char* const names[6] = {"-z", "-y", "-x", "x", "y", "z"};
            opt.up = 0;
            for (int k = 0; k < 6; ++k)
                if (axis == names[k] || (k >= 3 && axis == std::string("+") + names[k])) opt.up = k < 3 ? k - 3 : k - 2;
            if (opt.up == 0) {
                std::fprintf(stderr, "lodprep: --up needs x, y, z, -x, -y or -z (got \"%s\")\n", axis.c_str());
                return 2;
            }
        } else if (a == "--no-frame-scheduling") {
            opt.simplify.frameScheduling = false;
        } else if (a == "--frame-close") {
            float v[5] = {opt.simplify.frameTolerance, opt.simplify.frameSlack, opt.simplify.toleranceGrowth,
                          opt.simplify.frameMinShare, opt.simplify.frameMinShareCoarse};
            const int n = std::sscanf(value("--frame-close"), "%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4]);
            if (n < 1 || !(v[1] >= 0 && v[1] < 10) || !(v[2] >= 0 && v[2] <= 4) || !(v[3] >= 0 && v[3] < 1) ||
                !(v[4] >= 0 && v[4] < 1) || !(v[0] > -1e30f && v[0] < 1e30f)) {
                std::fprintf(
                    stderr,
                    "lodprep: --frame-close needs TOL[,SLACK[,GROWTH[,SHARE[,SHARE0]]]] (SLACK 0..10, GROWTH 0..4, "
                    "shares 0..1)\n");
                return 2;
            }
            opt.simplify.frameTolerance = v[0];
            opt.simplify.frameSlack = v[1];
            opt.simplify.toleranceGrowth = v[2];
            opt.simplify.frameMinShare = v[3];
            opt.simplify.frameMinShareCoarse = v[4];
        } else if (a == "--full-out") {
            fullOut = value("--full-out");
            if (fullOut.empty()) {
                std::fprintf(stderr, "lodprep: --full-out needs a folder\n");
                return 2;
            }
        } else if (a == "--full-detail") {
            fullDetail = true;
        } else if (a == "--report") {
            report = true;
        } else if (a == "--json") {
            report = json = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "lodprep: unknown option %s\n", a.c_str());
            Usage(stderr);
            return 2;
        } else if (opt.input.empty()) {
            opt.input = a;
        } else {
            std::fprintf(stderr, "lodprep: only one mesh file may be given\n");
            return 2;
        }
    }
    PrepResult res;
    PrepError err;
    if (fullDetail) {
        if (report || !fullOut.empty()) {
            std::fprintf(stderr, "lodprep: --full-detail writes only the full-detail model; it does not go with %s\n",
                         report ? "--report" : "--full-out");
            return 2;
        }
        if (PrepBuildFullDetail(opt, res, err) || PrepWriteAll(opt, res, err)) {
            std::fprintf(stderr, "lodprep: %s\n", err.text);
            return 1;
        }
        PrintWarnings(res);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fputs(PrepFormatSummary(res, opt.outDir, seconds).c_str(), stdout);
        return 0;
    }
    if (PrepBuild(opt, res, err) || PrepWriteAll(opt, res, err)) {
        std::fprintf(stderr, "lodprep: %s\n", err.text);
        return 1;
    }
    PrintWarnings(res);
    PrepResult full;
    if (!fullOut.empty()) {
        full = PrepFullDetailOf(res);
        if (PrepWriteModel(fullOut, full, err)) {
            std::fprintf(stderr, "lodprep: full-detail model: %s\n", err.text);
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fputs(PrepFormatSummary(res, opt.outDir, seconds).c_str(), json ? stderr : stdout);
    if (!fullOut.empty()) std::fputs(PrepFormatWritten(full, fullOut).c_str(), json ? stderr : stdout);
    if (report) {
        PrepReport rep;
        if (PrepMeasure(opt, res, rep, err)) {
            std::fprintf(stderr, "lodprep: report: %s\n", err.text);
            return 1;
        }
        const std::string text =
            json ? PrepFormatJson(rep, PrepFormatSummaryJson(res, seconds, "  ")) : PrepFormatText(rep);
        std::fputs(text.c_str(), stdout);
    }
    return 0;
}

// Whatever a library throws ends here as one message and status 1, never as an abort.
int main(int argc, char** argv) {
    // The handlers are tried in order and bad_alloc derives from std::exception, so it has to come
    // first or its own message would never be used. Each handler falls out of the try block to the
    // shared return of 1.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "lodprep: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lodprep: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "lodprep: unexpected failure\n");
    }
    return 1;
}
