#!/usr/bin/env bash
# Makes docs/report_page.png from a real run's report page: a short benchmark run (every row
# and figure, on a shorter flight than the default) made by scripts/run.sh, its page written
# by lodreport and the top of it photographed by headless chromium in a 1400-pixel window.
#   bash scripts/report_page_screenshot.sh [--build DIR] [--run RUN] [--seconds S] [--height PX]
#   --build DIR    the build folder, built already (default: build)
#   --run RUN      photograph the page of this run folder instead of making a run
#   --seconds S    length of the flight of the run it makes (default 20)
#   --height PX    how much of the page's top the picture shows (default 2560)
# Exit status: 0 written, 1 the run, the page or the picture failed, 2 bad arguments.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build run="" seconds=20 height=2560
while [ $# -gt 0 ]; do
    case $1 in
    --build | --run | --seconds | --height)
        [ $# -ge 2 ] || { echo "ERROR: $1 needs a value" >&2; exit 2; }
        case $1 in
        --build) build=$2 ;;
        --run) run=$2 ;;
        --seconds) seconds=$2 ;;
        --height) height=$2 ;;
        esac
        shift 2
        ;;
    -h | --help)
        sed -n '2,10p' "$0" | cut -c3-
        exit 0
        ;;
    *)
        echo "ERROR: unexpected argument \"$1\"" >&2
        exit 2
        ;;
    esac
done
case "$seconds$height" in
*[!0-9]*)
    echo "ERROR: --seconds and --height take whole numbers" >&2
    exit 2
    ;;
esac
command -v chromium >/dev/null || { echo "ERROR: no chromium (scripts/deps.sh installs it)"; exit 1; }
command -v convert >/dev/null || { echo "ERROR: no convert (imagemagick)"; exit 1; }
tmp=$(mktemp -d /tmp/lod-report-shot.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

if [ -z "$run" ]; then
    mkdir -p "$tmp/flight"
    "$build/tools/flight/lodflight" --out "$tmp/flight" --seconds "$seconds" >"$tmp/flight.txt" 2>&1 ||
        { cat "$tmp/flight.txt"; echo "ERROR: the flight could not be made"; exit 1; }
    echo "A run of a ${seconds}-s flight with every row and figure (a few minutes)..."
    if ! bash "$root/scripts/run.sh" --build "$build" --no-build --out "$tmp/runs" --demo "$tmp/flight/demo.txt" \
        >"$tmp/run.txt" 2>&1; then
        cat "$tmp/run.txt"
        echo "ERROR: the run failed"
        exit 1
    fi
    run=$tmp/runs/latest
fi
[ -d "$run" ] || { echo "ERROR: no run folder $run"; exit 1; }
"$build/tools/report/lodreport" "$run" || { echo "ERROR: lodreport failed on $run"; exit 1; }
page=$(realpath "$run/report.html")

profile=$tmp/profile
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars)
[ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
HOME=$tmp timeout 90 chromium "${flags[@]}" --window-size="1400,$height" --screenshot="$tmp/shot.png" \
    "file://$page" >/dev/null 2>"$tmp/chromium.log"
colours=$(convert "$tmp/shot.png" -format '%k' info: 2>/dev/null || echo 0)
if [ "$colours" -lt 200 ]; then
    echo "ERROR: the screenshot is blank ($colours colours); chromium said:"
    tail -5 "$tmp/chromium.log"
    exit 1
fi
if ! cp "$tmp/shot.png" "$root/docs/report_page.png"; then
    echo "ERROR: cannot write $root/docs/report_page.png"
    exit 1
fi
echo "Wrote docs/report_page.png (1400 x $height) from $page"
