#!/usr/bin/env bash
# The benchmark run's command on bad input: each case ends with one clear line on standard
# error and a non-zero status, and what was already written stays.
#   run_script_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
run="$src/scripts/run.sh"
tmp=$(mktemp -d /tmp/lod-run-test.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fails=0

# expect NAME PATTERN COMMAND...: the command fails and its last line of standard error
# matches PATTERN (a grep -E expression).
expect() {
    local name=$1 pattern=$2 status last
    shift 2
    "$@" >"$tmp/out.txt" 2>"$tmp/err.txt"
    status=$?
    last=$(tail -n 1 "$tmp/err.txt")
    if [ $status -ne 0 ] && grep -qE "$pattern" <<<"$last"; then
        echo "ok: $name: $last"
    else
        echo "FAILED: $name: status $status, last line \"$last\", expected /$pattern/"
        sed 's/^/    /' "$tmp/out.txt" "$tmp/err.txt"
        fails=$((fails + 1))
    fi
}

models="$build/models"
mkdir -p "$tmp/nodemo/full" "$tmp/empty"
cp "$models"/t72*_*.txt "$tmp/nodemo/"
cp "$models"/full/t72_*.txt "$tmp/nodemo/full/"
printf '0000000 DATA 0 1.2\r\n0000100 RSET\r\n' >"$tmp/broken.txt"
common=(--build "$build" --no-build --out "$tmp/runs")

expect "model folder without the demo" '^run\.sh: no demo: .*/nodemo/demo\.txt does not exist' \
    bash "$run" "${common[@]}" --models "$tmp/nodemo"
expect "broken demo" '^run\.sh: broken demo: .*broken\.txt: line 2: unknown command "RSET"' \
    bash "$run" "${common[@]}" --demo "$tmp/broken.txt"
expect "model folder without the model" '^run\.sh: swpm_demo: the model folder .*/empty has no t72_vb\.txt' \
    bash "$run" "${common[@]}" --models "$tmp/empty" --demo "$models/demo.txt"

# No X server: a display nobody serves, and no Xvfb that starts.
free=59999
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free - 1)); done
expect "display without a server" "^run\.sh: cannot open the display :$free\$" \
    env DISPLAY=":$free" bash "$run" "${common[@]}"
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/Xvfb"
chmod +x "$tmp/bin/Xvfb"
expect "no Xvfb that starts" '^run\.sh: no X server: DISPLAY is not set and a private Xvfb did not start$' \
    env -u DISPLAY PATH="$tmp/bin:$PATH" bash "$run" "${common[@]}"

# A program that crashes: the other rows still run, the summary is written, and the last
# line names the crash. A stand-in build folder holds the real tools and a crashing program.
fake="$tmp/build"
mkdir -p "$fake/tools/flight" "$fake/tools/summary" "$fake/programs"
ln -s "$build/tools/flight/lodflight" "$fake/tools/flight/lodflight"
ln -s "$build/tools/summary/lodsummary" "$fake/tools/summary/lodsummary"
ln -s "$models" "$fake/models"
printf '#!/bin/sh\nkill -SEGV $$\n' >"$fake/programs/swpm_demo"
printf '#!/bin/sh\necho "ERROR: unable to open VB"\nexit 1\n' >"$fake/programs/dlod_demo"
chmod +x "$fake/programs/swpm_demo" "$fake/programs/dlod_demo"
expect "programs that crash or fail" \
    '^run\.sh: failed: swpm_demo crashed \(signal 11\).*; dlod_demo exited with status 1 .*ERROR: unable to open VB.*; full detail crashed' \
    env -u DISPLAY bash "$run" --build "$fake" --no-build --out "$tmp/runs"
latest="$tmp/runs/latest"
for f in results.csv summary.json swpm_demo/status.txt dlod_demo/report.txt full_detail/demo.txt; do
    [ -e "$latest/$f" ] || { echo "FAILED: the crashed run left no $f"; fails=$((fails + 1)); }
done
grep -q '"status": "crashed (signal 11)' "$latest/summary.json" ||
    { echo "FAILED: summary.json does not say the program crashed"; fails=$((fails + 1)); }

[ $fails -eq 0 ] && echo "all cases passed" || echo "$fails case(s) failed"
[ $fails -eq 0 ]
