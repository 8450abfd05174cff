#!/usr/bin/env bash
# A real short benchmark run (swpm_demo alone, a 6-second flight, with its figures) on a
# private Xvfb, its report page written by lodreport and opened in headless chromium: the
# rendered page holds the summary table's row, its plots and the worst frame's three
# thumbnails, every picture the page shows is a file beside it that decodes, nothing is wider
# than a 1400-pixel window, the screenshot is not blank and shows the plots. The same checks
# on the page alone, without its pictures, must fail.
#   report_browser_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
tmp=$(mktemp -d /tmp/lod-report-browser.XXXXXX)
. "$src/scripts/xvfb.sh"
trap 'lod_stop_xvfb; rm -rf "$tmp"' EXIT
fails=0
fail() {
    echo "FAILED: $*"
    fails=$((fails + 1))
}
command -v chromium >/dev/null || { echo "FAILED: no chromium (scripts/deps.sh installs it)"; exit 1; }

lod_start_xvfb >/dev/null || exit 1
"$build/tools/flight/lodflight" --out "$tmp" --seconds 6 --intro-ms 1000 >/dev/null || exit 1
bash "$src/scripts/run.sh" --build "$build" --no-build --out "$tmp/runs" --demo "$tmp/demo.txt" --only swpm \
    >"$tmp/run.txt" 2>&1 || { cat "$tmp/run.txt"; echo "FAILED: the run"; exit 1; }
run="$tmp/runs/latest"
"$build/tools/report/lodreport" "$run" >"$tmp/report.txt" 2>&1 || fail "lodreport: $(cat "$tmp/report.txt")"
[ -s "$run/report.html" ] || { echo "FAILED: no report.html"; exit 1; }

# chromium PAGE ARGS...: headless, no network, a new empty profile.
browse() {
    local page=$1 profile
    shift
    profile=$(mktemp -d "$tmp/profile.XXXXXX")
    local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
        --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars)
    [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
    HOME="$profile" timeout 90 chromium "${flags[@]}" "$@" "file://$page" 2>>"$tmp/chromium.log"
}

# check PAGE_FOLDER NAME: what the browser shows of PAGE_FOLDER/report.html; the number of
# problems found is the status.
check() {
    local dir=$1 name=$2 problems=0 dom="$tmp/$2.dom" shot="$tmp/$2.png" src path n
    browse "$dir/report.html" --dump-dom >"$dom"
    grep -q '<table id="summary">' "$dom" || { echo "  $name: no summary table"; problems=$((problems + 1)); }
    grep -q '<tr><td>swpm_demo</td><td>ok</td>' "$dom" || { echo "  $name: no swpm_demo row"; problems=$((problems + 1)); }
    n=$(grep -o '<img [^>]*src="[^"]*"' "$dom" | wc -l)
    [ "$n" -ge 6 ] || { echo "  $name: $n pictures, not the plots, the worst frame's and the runner's"; problems=$((problems + 1)); }
    n=$(grep -o '<figure class="thumb"><a href="swpm_demo/image_worst_[a-z]*.png">' "$dom" | wc -l)
    [ "$n" -eq 3 ] || { echo "  $name: $n thumbnails of the worst frame, not 3"; problems=$((problems + 1)); }
    # The page's width at 1400 pixels: a copy beside it with a script that writes it into the
    # document (the page itself has no script).
    sed 's|</body>|<script>addEventListener("load", () => { const e = document.documentElement; document.body.setAttribute("data-width", e.scrollWidth + " " + e.clientWidth); })</script></body>|' \
        "$dir/report.html" >"$dir/width_check.html"
    n=$(browse "$dir/width_check.html" --window-size=1400,1000 --virtual-time-budget=5000 --dump-dom |
        grep -o 'data-width="[0-9]* [0-9]*"' | tr -dc '0-9 ')
    rm -f "$dir/width_check.html"
    # shellcheck disable=SC2086
    set -- $n
    if [ $# -ne 2 ] || [ "$1" -gt "$2" ]; then
        echo "  $name: the page is ${1:-?} pixels wide in a window ${2:-?} pixels wide"
        problems=$((problems + 1))
    fi
    while read -r src; do
        path="$dir/$(printf '%b' "${src//%/\\x}")"
        # An SVG is loaded by the browser itself (its document is the picture); others must decode.
        case "$src" in
        *.svg) [ -f "$path" ] && browse "$path" --dump-dom | grep -q '<svg' ;;
        *) identify "$path" >/dev/null 2>&1 ;;
        esac
        if [ $? -ne 0 ]; then
            echo "  $name: the picture $src does not load"
            problems=$((problems + 1))
        fi
    done < <(grep -o '<img [^>]*src="[^"]*"' "$dom" | sed 's/.*src="\([^"]*\)"/\1/')
    browse "$dir/report.html" --window-size=1280,2400 --screenshot="$shot" >/dev/null
    n=$(convert "$shot" -format '%k' info: 2>/dev/null || echo 0)
    [ "$n" -gt 200 ] || { echo "  $name: the screenshot is blank ($n colours)"; problems=$((problems + 1)); }
    # The first row's line colour in the plots (gnuplot's first colour).
    n=$(convert "$shot" -fuzz 8% -fill black +opaque 'rgb(148,0,211)' -fill white -opaque 'rgb(148,0,211)' \
        -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)
    [ "$n" -gt 100 ] || { echo "  $name: no plotted line on screen ($n pixels)"; problems=$((problems + 1)); }
    return $problems
}

check "$run" page || fail "the page as the run wrote it (see above)"
# The page without its pictures: the same checks must see them broken.
mkdir -p "$tmp/alone"
cp "$run/report.html" "$tmp/alone/"
if check "$tmp/alone" alone >"$tmp/alone.txt"; then
    fail "the checks passed on a page whose pictures are missing"
fi
grep -q 'does not load' "$tmp/alone.txt" || fail "missing pictures were not found: $(cat "$tmp/alone.txt")"
grep -q 'no plotted line' "$tmp/alone.txt" || fail "the screenshot check did not see the missing plots"

if [ $fails -ne 0 ]; then
    sed 's/^/    /' "$tmp/run.txt" "$tmp/report.txt"
    echo "$fails check(s) failed"
    exit 1
fi
echo "report page in the browser passed"
