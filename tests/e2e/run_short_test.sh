#!/usr/bin/env bash
# One short benchmark run end to end: the default path flown in 4 seconds after its intro, in
# all three rows, on a private Xvfb; the intro picture shows, and every output is there and
# holds what the programs measured.
#   run_short_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
tmp=$(mktemp -d /tmp/lod-run-short.XXXXXX)
. "$src/scripts/xvfb.sh"
trap 'lod_stop_xvfb; [ -n "${LOD_KEEP_TMP:-}" ] || rm -rf "$tmp"' EXIT
lod_start_xvfb >/dev/null || exit 1
fails=0
fail() {
    echo "FAILED: $*"
    fails=$((fails + 1))
}

"$build/tools/flight/lodflight" --out "$tmp" --seconds 4 --intro-ms 6000 || exit 1
bash "$src/scripts/run.sh" --build "$build" --no-build --out "$tmp/runs" --demo "$tmp/demo.txt" --stride 20 \
    >"$tmp/out.txt" 2>"$tmp/err.txt" &
runner=$!
# The first program's intro: the picture's dark blue corner where the render area begins (the
# window sits at the screen's top left without a window manager; the scene there is white or
# olive).
intro=0
for _ in $(seq 1 40); do
    sleep 0.5
    read -r r g b < <(import -window root -crop 1x1+31+75 txt:- 2>/dev/null |
        sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p')
    if [ -n "${r:-}" ] && [ "$r" -lt 80 ] && [ "$g" -lt 90 ] && [ "$b" -gt $((r + 10)) ]; then
        intro=1
        break
    fi
done
wait $runner
status=$?
[ $intro -eq 1 ] || fail "the intro picture never showed"
[ $status -eq 0 ] || fail "run.sh ended with status $status: $(tail -n 1 "$tmp/err.txt")"

run="$tmp/runs/latest"
for row in swpm_demo dlod_demo full_detail; do
    [ "$(cat "$run/$row/status.txt" 2>/dev/null)" = "ok" ] || fail "$row: status \"$(cat "$run/$row/status.txt" 2>/dev/null)\""
    lines=$(grep -c $'\t' "$run/$row/results.txt" 2>/dev/null || echo 0)
    [ "$lines" -ge 2 ] || fail "$row: $lines results lines"
    grep -qE 'Mhz execution time: [0-9]+\.[0-9]{2} sec' "$run/$row/report.txt" || fail "$row: no profile report"
    cmp -s "$tmp/demo.txt" "$run/$row/demo.txt" || fail "$row: the demo it played is not the one given"
    [ -s "$run/$row/intro.tga" ] || fail "$row: the intro picture was not copied beside the demo"
done

# Every row is cut at the end of the intro by the clock: each reports the flight's 4 seconds,
# give or take one results line, however its first lines fell around the Play key.
# (The row's own "seconds", not those of its submission lines, which hold a flight of their own.)
awk -F': ' '/"program":/ { name = $2 } /^      "seconds":/ { print name "|" $2 }' "$run/summary.json" | tr -d '",' >"$tmp/seconds.txt"
[ "$(wc -l <"$tmp/seconds.txt")" = 3 ] || fail "summary.json: $(cat "$tmp/seconds.txt")"
# One line is a second, or one frame when a frame takes longer (a loaded or small machine draws
# a full-detail frame in seconds): the flight is allowed two of the row's median kept line each
# way, the one cut at the intro's end and the one the program's exit leaves unwritten. An
# intro frame left in (3 s and more) is still outside that.
while IFS='|' read -r name seconds; do
    folder=$(echo "$name" | tr ' ' '_')
    skip=$(cat "$run/$folder/lines_before_flight.txt" 2>/dev/null || echo 0)
    line=$(awk -F'\t' -v skip="$skip" 'NR > skip && $2 > 0 { l = 1 / $2; print (l < 1 ? 1 : l) }' \
        "$run/$folder/results.txt" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR ? v[int((NR + 1) / 2)] : 1 }')
    awk -v s="$seconds" -v l="$line" 'BEGIN { t = 2 * l; if (t < 1.3) t = 1.3; exit !(s >= 4 - t && s <= 4 + t) }' ||
        fail "$name reports $seconds s of a 4-s flight, its median line $line s (the intro is in its figures, or the flight is not)"
done <"$tmp/seconds.txt"
# Its models are the run's: each hashed by itself.
for key in model_hash_swpm model_hash_dlod model_hash_full model_hash; do
    grep -qE "^    \"$key\": \"[0-9a-f]{16}\",\$" "$run/summary.json" || fail "summary.json does not record $key"
done
[ "$(head -n 1 "$run/results.csv")" = "program,second,triangles_per_second,fps" ] || fail "results.csv header"
for label in swpm_demo dlod_demo "full detail"; do
    grep -q "^$label,[0-9.]*,[0-9.]*,[0-9.]*\$" "$run/results.csv" || fail "results.csv has no row of $label"
done
# Both techniques have a speed-up over full detail, and it is a number.
grep -qE '"speedup_over_baseline": \{"swpm_demo": [0-9.]+, "dlod_demo": [0-9.]+\}' "$run/summary.json" ||
    fail "summary.json: $(grep speedup "$run/summary.json")"
# The two programs' limit share and popping rows; full detail has neither. A build without
# the figure tools (benchmarks off, as in the sanitizer build) runs without them and says so.
if [ -x "$build/bench/perf/swpm_limit" ] && [ -x "$build/bench/perf/dlod_popping" ]; then
    for row in swpm_demo dlod_demo; do
        [ "$(grep -cE '^ *[0-9]+ +[0-9]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9.]+' "$run/$row/limit.txt" 2>/dev/null)" = 6 ] ||
            fail "$row: limit.txt does not hold six points"
        [ "$(grep -c ' geomorphing o[nf]*: frames [1-9]' "$run/$row/popping.txt" 2>/dev/null)" = 2 ] ||
            fail "$row: popping.txt does not hold both rows"
    done
    [ ! -e "$run/full_detail/limit.txt" ] || fail "full detail has a limit figure"
    [ "$(grep -c '"limit": {"share_mean": [0-9.]*' "$run/summary.json")" = 2 ] || fail "summary.json: no limit share"
    grep -q "^share of the renderer's limit" "$tmp/out.txt" || fail "the table has no limit share"
    grep -q '^popping' "$tmp/out.txt" || fail "the table has no popping rows"
    # The submission figure: both paths of the two programs, full detail's own.
    [ "$(grep -c '"path": "batched", "fps": [0-9.]*, .*"speedup": [0-9.]*' "$run/summary.json")" = 2 ] ||
        fail "summary.json: $(grep -A2 '"submission"' "$run/summary.json")"
    grep -q '^submission (FPS on the flight under GALLIUM_NOOP=1' "$tmp/out.txt" || fail "the table has no submission"
    [ "$(head -c 4 "$run/popping.png" | tail -c 3)" = "PNG" ] || fail "popping.png is not a PNG picture"
    # A popping figure that cannot be written (a full disk) is no figure: the tool fails.
    (cd "$run/swpm_demo" && "$build/bench/perf/swpm_popping" demo.txt on 1000 >/dev/full 2>"$tmp/full.txt")
    code=$?
    [ $code -ne 0 ] && grep -q '^ERROR: cannot write the popping figure: No space left on device' "$tmp/full.txt" ||
        fail "swpm_popping >/dev/full: status $code, $(cat "$tmp/full.txt")"
else
    grep -q 'so no limit or popping figure' "$tmp/out.txt" "$tmp/err.txt" ||
        fail "the run did not say that the figure tools are missing from the build"
fi
[ "$(head -c 4 "$run/results.png" | tail -c 3)" = "PNG" ] || fail "results.png is not a PNG picture"
# The image error of both programs, with or without the figure tools, and its plot.
[ "$(grep -cE '"image_error": \{"frames": [1-9][0-9]*, "psnr_mean": ' "$run/summary.json")" = 2 ] ||
    fail "summary.json: $(grep image_error "$run/summary.json")"
grep -q '^image error against every tank at full detail' "$tmp/out.txt" || fail "the table has no image error"
[ "$(head -c 4 "$run/fps_error.png" | tail -c 3)" = "PNG" ] || fail "fps_error.png is not a PNG picture"
# The record of what ran names the renderer the probe found on this display.
grep -qE '^    "gl_renderer": "[^u(][^"]*",$' "$run/summary.json" || fail "summary.json: $(grep gl_renderer "$run/summary.json")"
grep -q '^program  *seconds  *frames  *FPS mean' "$tmp/out.txt" || fail "the table was not printed"
# The report page comes last and names every row.
[ -s "$run/report.html" ] || fail "no report.html"
for label in swpm_demo dlod_demo "full detail"; do
    grep -q "$label" "$run/report.html" 2>/dev/null || fail "report.html does not name $label"
done
grep -q 'demo_hash' "$run/report.html" 2>/dev/null || fail "report.html does not show the record of what ran"

if [ $fails -ne 0 ]; then
    sed 's/^/    /' "$tmp/out.txt" "$tmp/err.txt"
    echo "$fails check(s) failed"
    exit 1
fi
echo "short run passed"
