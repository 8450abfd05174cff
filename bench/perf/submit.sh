#!/usr/bin/env bash
# Batched draws against per-tank draws on the default flight, in interleaved runs: per
# driver (Mesa's no-op driver, GALLIUM_NOOP=1, where drawing is free; then the renderer
# itself), REPEATS rounds of both programs, each round one flight per-tank and one batched,
# the order alternating from round to round so that a drift favours neither. Prints every
# run's line, then per program and driver the FPS of both paths and the batched / per-tank
# ratio as min / median / max over the rounds.
#   bench/perf/submit.sh [build-dir] [repeats] [drivers]   (defaults: build/, 3, "noop llvmpipe")
# Each flight takes its real time (63 s with the intro): 3 rounds of both drivers, 25 min.
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$LOD_ROOT/build}" && pwd)
repeats=${2:-3}
drivers=${3:-noop llvmpipe}
if [ "${LOD_KEEP_DISPLAY:-0}" != 1 ]; then
    . "$LOD_ROOT/scripts/xvfb.sh"
    lod_start_xvfb
    trap lod_stop_xvfb EXIT
fi
out=$(mktemp -d)
trap 'rm -rf "$out"; [ "${LOD_KEEP_DISPLAY:-0}" = 1 ] || lod_stop_xvfb' EXIT

# run <program> <driver> [--batched]: the FPS of one flight.
run() {
    local program=$1 driver=$2
    shift 2
    local noop=()
    [ "$driver" = noop ] && noop=(--noop)
    local line
    line=$(cd "$build/models" && "$build/bench/perf/${program}_submit" demo.txt "${noop[@]}" "$@") || {
        echo "ERROR: ${program}_submit $driver $*: ${line:-failed}" >&2
        return 1
    }
    echo "  $program $driver ${1:---per-tank}: $line" >&2
    sed -n 's/^submit fps \([^ ]*\) .*/\1/p' <<<"$line"
}

for driver in $drivers; do
    for i in $(seq "$repeats"); do
        for program in swpm dlod; do
            if [ $((i % 2)) -eq 1 ]; then
                tank=$(run "$program" "$driver"); batched=$(run "$program" "$driver" --batched)
            else
                batched=$(run "$program" "$driver" --batched); tank=$(run "$program" "$driver")
            fi
            echo "$tank $batched" >>"$out/${program}_$driver"
        done
    done
done

# stats <column awk expression> <file>: min / median / max.
stats() {
    awk "{ print $1 }" "$2" | sort -g | awk '{ v[NR] = $1 } END {
        printf "%.3f / %.3f / %.3f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[NR] }'
}
echo "program   driver    per-tank FPS (min / median / max)   batched FPS (min / median / max)   batched / per-tank"
for driver in $drivers; do
    for program in swpm dlod; do
        f="$out/${program}_$driver"
        printf "%-9s %-9s %-35s %-34s %s (n=%d)\n" "${program}_demo" "$driver" "$(stats '$1' "$f")" \
            "$(stats '$2' "$f")" "$(stats '($1 > 0 ? $2 / $1 : 0)' "$f")" "$(wc -l <"$f")"
    done
done
