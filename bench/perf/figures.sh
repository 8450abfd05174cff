#!/usr/bin/env bash
# The renderer's limit and the popping figure for both programs along a flight, under a
# private Xvfb (or the current DISPLAY when LOD_KEEP_DISPLAY=1).
#   bench/perf/figures.sh [build-dir] [demo] [stride]
# (defaults: build/, the default flight build/models/demo.txt, every 10th frame step as
# in the benchmark run). The limits run one after the other, as they time frames; the four
# popping runs, which time nothing, run side by side (each keeps one core busy).
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$LOD_ROOT/build}" && pwd)
demo=$(cd "$(dirname "${2:-$build/models/demo.txt}")" && pwd)/$(basename "${2:-$build/models/demo.txt}")
stride=${3:-10}
if [ "${LOD_KEEP_DISPLAY:-0}" != 1 ]; then
    . "$LOD_ROOT/scripts/xvfb.sh"
    lod_start_xvfb
    trap lod_stop_xvfb EXIT
fi
cd "$build/models"
for program in swpm dlod; do
    echo "== ${program}_demo: MTPS against the fastest one-draw way to the same triangles"
    "$build/bench/perf/${program}_limit" "$demo"
done
echo "== popping: share of the window that level switching alone changes per frame (every ${stride}. step)"
out=$(mktemp -d)
pids=()
for program in swpm dlod; do
    for g in on off; do
        "$build/bench/perf/${program}_popping" "$demo" "$g" "$stride" >"$out/$program-$g.txt" &
        pids+=($!)
    done
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for program in swpm dlod; do
    for g in on off; do grep -v '^frame ' "$out/$program-$g.txt" || true; done
done
rm -rf "$out"
exit $status
