#!/usr/bin/env bash
# The allocator setting and the off-screen cull, each against its absence in one run:
# the variants of every row take turns, REPEATS times, each a timed run of SECONDS on the
# program's default camera under a private Xvfb, and each ratio is shown as min / median /
# max over the repeats (a repeat's ratio pairs it with the other variant's run next to it).
#   bench/perf/heap_ab.sh [build-dir] [repeats] [seconds]     (defaults: build/, 3, 10)
# Rows: swpm_demo, dlod_demo (default models) and swpm_demo at full detail (models/full).
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$LOD_ROOT/build}" && pwd)
repeats=${2:-3}
seconds=${3:-10}
. "$LOD_ROOT/scripts/xvfb.sh"
lod_start_xvfb
trap lod_stop_xvfb EXIT

# run <program> <model folder> <args...>: prints the mean MTPS of one timed run.
run() {
    local program=$1 folder=$2
    shift 2
    (cd "$folder" && "$build/bench/perf/${program}_perf_run" "$seconds" "$@") |
        sed -n 's/^mean FPS \([^ ]*\) MTPS \([^ ]*\) .*/\1 \2/p'
}

# ratios <label> <file of "fps_a mtps_a fps_b mtps_b" lines>: min / median / max of b / a.
ratios() {
    sort -n <(awk '{ printf "%.4f\n", ($1 > 0 ? $3 / $1 : 0) }' "$2") |
        awk -v label="$1" '{ r[NR] = $1 } END { printf "%-44s FPS ratio min %.3f  median %.3f  max %.3f  (n=%d)\n",
            label, r[1], r[int((NR + 1) / 2)], r[NR], NR }'
}

out=$(mktemp -d)
echo "renderer: $("$build/tools/runner/lodglprobe" 2>/dev/null | sed -n 's/^GL_RENDERER=//p' || true), $repeats repeats of $seconds s"
for i in $(seq "$repeats"); do
    for row in "swpm|$build/models" "dlod|$build/models" "swpm|$build/models/full|full"; do
        IFS='|' read -r program folder full <<<"$row"
        name=$program${full:+_full}
        # Alternate which variant goes first, so that a drift over the run favours neither.
        if [ $((i % 2)) -eq 1 ]; then
            plain=$(run "$program" "$folder" --plain-heap); tuned=$(run "$program" "$folder")
        else
            tuned=$(run "$program" "$folder"); plain=$(run "$program" "$folder" --plain-heap)
        fi
        echo "$plain $tuned" >>"$out/heap_$name"
        echo "  repeat $i $name: plain heap (FPS MTPS) $plain, tuned $tuned"
        if [ -z "$full" ]; then
            culled=$(run "$program" "$folder" --cull)
            echo "$tuned $culled" >>"$out/cull_$name"
            echo "  repeat $i $name: culled $culled"
        fi
    done
done
for name in swpm dlod swpm_full; do ratios "$name: tuned heap / plain heap" "$out/heap_$name"; done
for name in swpm dlod; do ratios "$name: cull on / cull off (tuned heap)" "$out/cull_$name"; done
rm -rf "$out"
