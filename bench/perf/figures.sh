#!/usr/bin/env bash
# The renderer's limit and the popping figure for both programs along a flight, under a
# private Xvfb (or the current DISPLAY when LOD_KEEP_DISPLAY=1).
#   bench/perf/figures.sh [build-dir] [demo] [stride]
# (defaults: build/, the default flight build/models/demo.txt, every 2nd frame step)
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$LOD_ROOT/build}" && pwd)
demo=$(cd "$(dirname "${2:-$build/models/demo.txt}")" && pwd)/$(basename "${2:-$build/models/demo.txt}")
stride=${3:-2}
if [ "${LOD_KEEP_DISPLAY:-0}" != 1 ]; then
    . "$LOD_ROOT/scripts/xvfb.sh"
    lod_start_xvfb
    trap lod_stop_xvfb EXIT
fi
cd "$build/models"
for program in swpm dlod; do
    echo "== ${program}_demo: MTPS against the renderer's limit on the same triangles"
    "$build/bench/perf/${program}_limit" "$demo"
done
echo "== popping: changed share of the window per frame from level switching alone (every ${stride}. step)"
for program in swpm dlod; do
    for g in on off; do "$build/bench/perf/${program}_popping" "$demo" "$g" "$stride"; done
done
