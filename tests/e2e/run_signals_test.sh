#!/usr/bin/env bash
# Stopping a benchmark run: SIGINT (Ctrl-C) and SIGTERM while a row plays stop the program,
# mark the row and the run "interrupted", leave `latest` alone and end the command with
# 130 and 143.
#   run_signals_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
tmp=$(mktemp -d /tmp/lod-run-signals.XXXXXX)
. "$src/scripts/xvfb.sh"
trap 'lod_stop_xvfb; rm -rf "$tmp"' EXIT
lod_start_xvfb >/dev/null || exit 1
fails=0
fail() {
    echo "FAILED: $*"
    fails=$((fails + 1))
}

"$build/tools/flight/lodflight" --out "$tmp" --seconds 30 --no-intro || exit 1
# Job control puts the run in a process group of its own with SIGINT not ignored, as a shell
# on a terminal starts it; the signal goes to that group, as Ctrl-C sends it.
set -m
for signal in INT TERM; do
    out="$tmp/runs-$signal"
    bash "$src/scripts/run.sh" --build "$build" --no-build --out "$out" --demo "$tmp/demo.txt" --only swpm,dlod \
        >"$tmp/out.txt" 2>"$tmp/err.txt" &
    runner=$!
    # Stop it once the first row is playing.
    for _ in $(seq 1 100); do
        grep -q 'swpm_demo: [0-9]* s of' "$tmp/out.txt" 2>/dev/null && break
        sleep 0.2
    done
    sleep 1
    kill -"$signal" -- -$runner
    wait $runner
    status=$?
    expected=$([ $signal = INT ] && echo 130 || echo 143)
    [ $status -eq "$expected" ] || fail "SIG$signal: status $status, not $expected"
    run=$(find "$out" -mindepth 1 -maxdepth 1 -type d | head -n 1)
    [ "$(cat "$run/swpm_demo/status.txt" 2>/dev/null)" = interrupted ] ||
        fail "SIG$signal: the row's status is \"$(cat "$run/swpm_demo/status.txt" 2>/dev/null)\""
    # Its folder holds the run's copy of its model (made before the first row played), and
    # nothing it played.
    [ ! -e "$run/dlod_demo/report.txt" ] && [ ! -e "$run/dlod_demo/results.txt" ] ||
        fail "SIG$signal: the next row was played after the stop"
    grep -q '"status": "interrupted"' "$run/summary.json" 2>/dev/null || fail "SIG$signal: summary.json does not say interrupted"
    [ -s "$run/report.html" ] || fail "SIG$signal: the interrupted run has no report page"
    [ ! -e "$out/latest" ] || fail "SIG$signal: latest points at the interrupted run"
    grep -q "^ERROR: interrupted by SIG$signal" "$tmp/err.txt" || fail "SIG$signal: last line \"$(tail -n 1 "$tmp/err.txt")\""
    # The program that was playing is gone.
    for p in /proc/[0-9]*; do
        case "$(readlink "$p/cwd" 2>/dev/null)" in "$run"/*) fail "SIG$signal: a program still runs in $run (${p#/proc/})" ;; esac
    done
done

if [ $fails -ne 0 ]; then
    sed 's/^/    /' "$tmp/out.txt" "$tmp/err.txt"
    echo "$fails check(s) failed"
    exit 1
fi
echo "signals passed"
