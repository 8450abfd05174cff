#!/usr/bin/env bash
# The benchmark run's command on bad input: each case ends with one clear "ERROR: " line on
# standard error and a non-zero status, and what was already written stays. With stand-in
# programs that crash: two runs at once get a folder each, and a failing summary tool fails
# the run.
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

# Bad options: refused with status 2 before anything is built or played.
expect "a row named twice" '^ERROR: --only names the row swpm_demo twice$' bash "$run" "${common[@]}" --only swpm,swpm_demo
expect "an unknown row" '^ERROR: --only takes swpm .*\(got "swpm-demo"\)$' bash "$run" "${common[@]}" --only swpm-demo
expect "a curve of four" '^ERROR: --curve "1,0,1,1": five values are needed .*, 4 given' bash "$run" "${common[@]}" --curve 1,0,1,1
# The curve as the programs take LOD_CURVE: what they would refuse is refused here.
for bad in "1,0,nan,1,0:gamma is not a number" "1e39,0,1,1,0:alpha is not a finite number" \
    "0x1p0,0,1,1,0:alpha is not a decimal number" "1,0,1,1,0,2:five values are needed .*, more given"; do
    expect "the curve ${bad%%:*}" "^ERROR: --curve \"${bad%%:*}\": ${bad#*:}" bash "$run" "${common[@]}" --curve "${bad%%:*}"
done
expect "a stride of 0" '^ERROR: --stride takes a whole number' bash "$run" "${common[@]}" --stride 0
expect "an unknown option" '^ERROR: unknown argument "--fast"' bash "$run" "${common[@]}" --fast
[ ! -e "$tmp/runs" ] || { echo "FAILED: a refused option left a run folder"; fails=$((fails + 1)); }
# With a build to do, the options are checked before it starts (no cmake cache is made).
mkdir -p "$tmp/unbuilt/tools/runner"
ln -s "$build/tools/runner/lodrun" "$tmp/unbuilt/tools/runner/lodrun"
expect "a bad option before the build" '^ERROR: --only takes swpm' bash "$run" --build "$tmp/unbuilt" --only all
[ ! -e "$tmp/unbuilt/CMakeCache.txt" ] || { echo "FAILED: the build started before the option was refused"; fails=$((fails + 1)); }

expect "model folder without the flight" '^ERROR: no flight: .*/nodemo/flight\.txt does not exist' \
    bash "$run" "${common[@]}" --models "$tmp/nodemo"
# A demo or mesh that is no regular file is refused at once instead of blocking the run.
mkfifo "$tmp/fifo.txt"
expect "a FIFO as the demo" "^ERROR: the demo $tmp/fifo\.txt is not a regular file\$" \
    timeout 20 bash "$run" "${common[@]}" --demo "$tmp/fifo.txt"
expect "a folder as the demo" "^ERROR: the demo $tmp/empty is not a regular file\$" \
    timeout 20 bash "$run" "${common[@]}" --demo "$tmp/empty"
expect "a FIFO as the mesh" "^ERROR: the mesh $tmp/fifo\.txt is not a regular file\$" \
    timeout 20 bash "$run" "${common[@]}" --mesh "$tmp/fifo.txt"
expect "broken demo" '^ERROR: broken demo: .*broken\.txt: line 2: unknown command "RSET"' \
    bash "$run" "${common[@]}" --demo "$tmp/broken.txt"
expect "model folder without the model" '^ERROR: swpm_demo: the model folder .*/empty has no t72_vb\.txt' \
    bash "$run" "${common[@]}" --models "$tmp/empty" --demo "$models/demo.txt"

# No X server: a display nobody serves, and no Xvfb that starts.
free=59999
while [ -e "/tmp/.X11-unix/X$free" ]; do free=$((free - 1)); done
expect "display without a server" "^ERROR: cannot open the display :$free\$" \
    env DISPLAY=":$free" bash "$run" "${common[@]}"
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nexit 1\n' >"$tmp/bin/Xvfb"
chmod +x "$tmp/bin/Xvfb"
expect "no Xvfb that starts" '^ERROR: no X server: DISPLAY is not set and a private Xvfb did not start$' \
    env -u DISPLAY PATH="$tmp/bin:$PATH" bash "$run" "${common[@]}"

# A program that crashes: the other rows still run, the summary is written, and the last
# line names the crash. A stand-in build folder holds the real tools and a crashing program.
fake="$tmp/build"
mkdir -p "$fake/tools/flight" "$fake/tools/summary" "$fake/tools/runner" "$fake/programs"
ln -s "$build/tools/flight/lodflight" "$fake/tools/flight/lodflight"
ln -s "$build/tools/summary/lodsummary" "$fake/tools/summary/lodsummary"
ln -s "$build/tools/runner/lodrun" "$fake/tools/runner/lodrun"
ln -s "$build/tools/runner/lodglprobe" "$fake/tools/runner/lodglprobe"
mkdir -p "$fake/tools/report"
ln -s "$build/tools/report/lodreport" "$fake/tools/report/lodreport"
ln -s "$models" "$fake/models"
printf '#!/bin/sh\nkill -SEGV $$\n' >"$fake/programs/swpm_demo"
printf '#!/bin/sh\necho "ERROR: unable to open VB"\nexit 1\n' >"$fake/programs/dlod_demo"
chmod +x "$fake/programs/swpm_demo" "$fake/programs/dlod_demo"
expect "programs that crash or fail" \
    '^ERROR: failed: swpm_demo crashed \(signal 11\).*; dlod_demo exited with status 1 .*ERROR: unable to open VB.*; full detail crashed' \
    env -u DISPLAY bash "$run" --build "$fake" --no-build --out "$tmp/runs"
latest="$tmp/runs/latest"
for f in results.csv summary.json swpm_demo/status.txt dlod_demo/report.txt full_detail/demo.txt; do
    [ -e "$latest/$f" ] || { echo "FAILED: the crashed run left no $f"; fails=$((fails + 1)); }
done
grep -q '"status": "crashed (signal 11)' "$latest/summary.json" ||
    { echo "FAILED: summary.json does not say the program crashed"; fails=$((fails + 1)); }
# The record of what ran heads summary.json.
for key in gl_renderer processor cores commit options date models model_hash demo demo_hash mesh status; do
    grep -q "^    \"$key\": \"" "$latest/summary.json" ||
        { echo "FAILED: summary.json does not record $key"; fails=$((fails + 1)); }
done

# A demo the demo check warns about (a key the programs do not know) is refused naming its
# line, and played with --accept-warnings.
awk 'NR == 3 { print $1 " KEYD 82\r" } { print }' "$models/demo.txt" >"$tmp/warns.txt"
expect "a demo with a warning" "^ERROR: the demo check warns about .*/warns\.txt: line 3: .*; --accept-warnings plays it anyway\$" \
    env -u DISPLAY bash "$run" --build "$fake" --no-build --out "$tmp/warn-runs" --only swpm --demo "$tmp/warns.txt"
[ ! -e "$tmp/warn-runs" ] || { echo "FAILED: the refused demo left a run folder"; fails=$((fails + 1)); }
expect "the same demo accepted" '^ERROR: failed: swpm_demo crashed' \
    env -u DISPLAY bash "$run" --build "$fake" --no-build --out "$tmp/warn-runs" --only swpm --demo "$tmp/warns.txt" \
    --accept-warnings
grep -q '^demo check: warning: line 3: ' "$tmp/out.txt" ||
    { echo "FAILED: the accepted demo's warning was not shown"; fails=$((fails + 1)); }
grep -q '^The demo ends .* after the Play key; each row is stopped if it has not ended .* after it' "$tmp/out.txt" ||
    { echo "FAILED: the run did not say how long it waits"; fails=$((fails + 1)); }

# A recording beside the flight (R writes demo.txt where a program runs) changes nothing:
# every row plays the model folder's flight.txt.
mkdir -p "$tmp/recorded/full"
cp "$models"/t72*_*.txt "$models/flight.txt" "$tmp/recorded/"
cp "$models"/full/t72_*.txt "$tmp/recorded/full/"
printf '0000000 DATA 0 1.2\r\n0001000 KEYD 38\r\n' >"$tmp/recorded/demo.txt"
expect "a model folder with a recording" '^ERROR: failed: swpm_demo crashed' \
    env -u DISPLAY bash "$run" --build "$fake" --no-build --out "$tmp/rec-runs" --models "$tmp/recorded" --only swpm,full
for row in swpm_demo full_detail; do
    cmp -s "$tmp/recorded/flight.txt" "$tmp/rec-runs/latest/$row/demo.txt" ||
        { echo "FAILED: $row did not get the flight as its demo.txt"; fails=$((fails + 1)); }
done

# The run's model is fixed when it starts: a model folder that changes while a row plays
# (another run preparing a mesh of the same name) changes nothing in the rows after it.
mkdir -p "$tmp/shared/full" "$tmp/changing/programs"
cp "$models"/t72*_*.txt "$models/flight.txt" "$tmp/shared/"
cp "$models"/full/t72_*.txt "$tmp/shared/full/"
cp "$tmp/shared/t72d_vb.txt" "$tmp/t72d_vb.orig"
cp -rs "$fake/." "$tmp/changing/" 2>/dev/null || true
rm -f "$tmp/changing/programs/swpm_demo"
printf '#!/bin/sh\necho changed >>%s\nkill -SEGV $$\n' "$tmp/shared/t72d_vb.txt" >"$tmp/changing/programs/swpm_demo"
chmod +x "$tmp/changing/programs/swpm_demo"
expect "a model folder that changes during the run" '^ERROR: failed: swpm_demo crashed' \
    env -u DISPLAY bash "$run" --build "$tmp/changing" --no-build --out "$tmp/changing-runs" --models "$tmp/shared" \
    --only swpm,dlod
cmp -s "$tmp/t72d_vb.orig" "$tmp/changing-runs/latest/dlod_demo/t72d_vb.txt" ||
    { echo "FAILED: dlod_demo was given the model as it was after swpm_demo played"; fails=$((fails + 1)); }

# A full disk (a small tmpfs as --out, in a mount namespace of its own where that can be
# had): the program's ERROR line is kept although its output file cannot hold it, and every
# write that failed is named with its reason.
mkdir -p "$tmp/fullbuild" "$tmp/disk"
cp -rs "$fake/." "$tmp/fullbuild/" 2>/dev/null || true
rm -f "$tmp/fullbuild/programs/swpm_demo"
printf '#!/bin/sh\nhead -c 50000000 /dev/zero >filler 2>/dev/null\necho "ERROR: results.txt <- cannot write: No space left on device"\nexit 1\n' \
    >"$tmp/fullbuild/programs/swpm_demo"
chmod +x "$tmp/fullbuild/programs/swpm_demo"
if unshare -rm true 2>/dev/null; then
    expect "a full disk" '^ERROR: failed: swpm_demo exited with status 1 before showing its window: ERROR: results\.txt <- cannot write: No space left on device; cannot write .*/swpm_demo/report\.txt: No space left on device.*cannot write .*/status\.txt: No space left on device' \
        env -u DISPLAY unshare -rm sh -c "mount -t tmpfs -o size=8m tmpfs '$tmp/disk' && bash '$run' --build '$tmp/fullbuild' --no-build --out '$tmp/disk/runs' --only swpm"
else
    echo "skipped: a full disk (no mount namespace to be had here)"
fi

# A read-only build folder: one ERROR line, not a bare shell error.
if unshare -rm true 2>/dev/null; then
    mkdir -p "$tmp/ro"
    expect "a read-only build folder" '^ERROR: cannot write in the build folder .*/ro \(is it read-only\?' \
        unshare -rm sh -c "mount -t tmpfs -o ro tmpfs '$tmp/ro' && bash '$run' --build '$tmp/ro' --only swpm"
fi

# --mesh: lodprep decides which files it reads; its refusal is bad input (status 2) with its
# reason, and a preparation stopped by SIGINT says so and exits 130.
mkdir -p "$tmp/meshbuild"
cp -rs "$fake/." "$tmp/meshbuild/" 2>/dev/null || true
printf '#!/bin/sh\necho "lodprep: \\"$5\\": not a mesh format lodprep reads" >&2\nexit 1\n' >"$tmp/meshbuild/tools/lodprep"
chmod +x "$tmp/meshbuild/tools/lodprep"
printf 'solid x\n' >"$tmp/odd.xyz"
expect "a mesh lodprep refuses" '^ERROR: could not prepare the mesh: .*odd\.xyz: .*lodprep exited with status 1: lodprep: ".*odd\.xyz": not a mesh format lodprep reads$' \
    env -u DISPLAY bash "$run" --build "$tmp/meshbuild" --no-build --out "$tmp/mesh-runs" --mesh "$tmp/odd.xyz"
env -u DISPLAY bash "$run" --build "$tmp/meshbuild" --no-build --out "$tmp/mesh-runs" --mesh "$tmp/odd.xyz" \
    >/dev/null 2>&1
status=$?
[ $status -eq 2 ] || { echo "FAILED: a mesh lodprep refuses exits $status, not 2"; fails=$((fails + 1)); }
printf '#!/bin/sh\nsleep 30\n' >"$tmp/meshbuild/tools/lodprep"
# Job control: a group of its own with SIGINT not ignored, as Ctrl-C on a terminal reaches it.
set -m
env -u DISPLAY bash "$run" --build "$tmp/meshbuild" --no-build --out "$tmp/mesh-runs" --mesh "$tmp/odd.xyz" \
    >"$tmp/out.txt" 2>"$tmp/err.txt" &
slow=$!
sleep 2
kill -INT -- -$slow
wait $slow
status=$?
set +m
last=$(tail -n 1 "$tmp/err.txt")
if [ $status -eq 130 ] && grep -qE "^ERROR: interrupted by SIGINT while preparing the mesh .*odd\.xyz$" <<<"$last"; then
    echo "ok: SIGINT while the mesh is prepared: $last"
else
    echo "FAILED: SIGINT while the mesh is prepared: status $status, last line \"$last\""
    fails=$((fails + 1))
fi

# SIGTERM while the demo is checked: the run stops with 143 and says so.
mkdir -p "$tmp/slowcheck"
cp -rs "$fake/." "$tmp/slowcheck/" 2>/dev/null || true
rm -f "$tmp/slowcheck/tools/flight/lodflight"
printf '#!/bin/sh\ncase "$1" in --check) sleep 30 ;; esac\nexec %s "$@"\n' "$build/tools/flight/lodflight" \
    >"$tmp/slowcheck/tools/flight/lodflight"
chmod +x "$tmp/slowcheck/tools/flight/lodflight"
env -u DISPLAY bash "$run" --build "$tmp/slowcheck" --no-build --out "$tmp/slow-runs" --only swpm \
    >"$tmp/out.txt" 2>"$tmp/err.txt" &
slow=$!
sleep 2
kill -TERM $slow
wait $slow
status=$?
last=$(tail -n 1 "$tmp/err.txt")
if [ $status -eq 143 ] && [ "$last" = "ERROR: interrupted by SIGTERM during the demo check" ]; then
    echo "ok: SIGTERM in the demo check: $last"
else
    echo "FAILED: SIGTERM in the demo check: status $status, last line \"$last\""
    fails=$((fails + 1))
fi

# A demo whose last stamp lies 49 days ahead is played, and the wait is said before it starts.
printf '0000000 DATA 0 1.2\r\n4294960000 DATA 0 1.3\r\n' >"$tmp/far.txt"
expect "a demo that ends far away" '^ERROR: failed: swpm_demo crashed' \
    env -u DISPLAY bash "$run" --build "$fake" --no-build --out "$tmp/far-runs" --only swpm --demo "$tmp/far.txt"
grep -q '^The demo ends 1193 h 2 min after the Play key; each row is stopped if it has not ended 1789 h 34 min after it' \
    "$tmp/out.txt" || { echo "FAILED: the far demo's wait was not said: $(grep '^The demo' "$tmp/out.txt")"; fails=$((fails + 1)); }

# Two runs started together: each gets a folder of its own and a summary of its own.
env -u DISPLAY bash "$run" --build "$fake" --no-build --out "$tmp/twice" --only swpm >"$tmp/one.txt" 2>&1 &
first=$!
env -u DISPLAY bash "$run" --build "$fake" --no-build --out "$tmp/twice" --only swpm >"$tmp/two.txt" 2>&1
wait $first
folders=$(find "$tmp/twice" -mindepth 1 -maxdepth 1 -type d | wc -l)
summaries=$(find "$tmp/twice" -mindepth 2 -maxdepth 2 -name summary.json | wc -l)
[ "$folders" = 2 ] && [ "$summaries" = 2 ] ||
    { echo "FAILED: two runs at once made $folders folders with $summaries summaries"; fails=$((fails + 1)); }

# A program that says "ERROR: " fails its row with that line, even when it ends well.
mkdir -p "$tmp/says"
cp -rs "$fake/." "$tmp/says/" 2>/dev/null || true
rm -f "$tmp/says/programs/swpm_demo"
printf '#!/bin/sh\necho "ERROR: cannot write results.txt"\nexit 0\n' >"$tmp/says/programs/swpm_demo"
chmod +x "$tmp/says/programs/swpm_demo"
expect "a program that prints an ERROR line" '^ERROR: failed: swpm_demo ended before showing its window: ERROR: cannot write results\.txt \(' \
    env -u DISPLAY bash "$run" --build "$tmp/says" --no-build --out "$tmp/says-runs" --only swpm

# A summary tool that fails fails the run, and says so.
mkdir -p "$tmp/badsum/tools/summary"
cp -rs "$fake/." "$tmp/badsum/" 2>/dev/null || true
rm -f "$tmp/badsum/tools/summary/lodsummary"
printf '#!/bin/sh\necho "lodsummary: cannot write results.csv" >&2\nexit 1\n' >"$tmp/badsum/tools/summary/lodsummary"
chmod +x "$tmp/badsum/tools/summary/lodsummary"
expect "a summary tool that fails" '; the summary \(lodsummary exited with status 1: lodsummary: cannot write results\.csv\)' \
    env -u DISPLAY bash "$run" --build "$tmp/badsum" --no-build --out "$tmp/badsum-runs" --only swpm

[ $fails -eq 0 ] && echo "all cases passed" || echo "$fails case(s) failed"
[ $fails -eq 0 ]
