#!/usr/bin/env bash
# The benchmark run as a user on a desktop starts it: under a window manager that puts a
# frame around every window (openbox), on a mesh of the user's own with split vertices
# (--mesh), one short row without the figures. The row ends ok, both models of the mesh
# have the same vertex file byte for byte, and no figure is made.
#   run_desktop_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
tmp=$(mktemp -d /tmp/lod-run-desktop.XXXXXX)
name=lodtest-split-$$
models="$build/models-$name"
. "$src/scripts/xvfb.sh"
wm=""
trap '[ -n "$wm" ] && kill $wm 2>/dev/null; lod_stop_xvfb; rm -rf "$tmp" "$models"' EXIT
fails=0
fail() {
    echo "FAILED: $*"
    fails=$((fails + 1))
}
command -v openbox >/dev/null || { echo "FAILED: openbox is not installed (scripts/deps.sh lists it)"; exit 1; }
lod_start_xvfb >/dev/null || exit 1
openbox >"$tmp/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "FAILED: openbox did not start"; exit 1; }

# A sphere stretched to a hull, with its seam's vertices split (the same position twice).
awk 'BEGIN { pi = 3.14159265; nu = 16; nv = 10; r = 1.1
    print "v 0 0 " r
    for (j = 1; j < nv; j++) { th = pi * j / nv; for (i = 0; i <= nu; i++) { ph = 2 * pi * i / nu
        printf "v %.6f %.6f %.6f\n", 4.3 * sin(th) * cos(ph), 1.8 * sin(th) * sin(ph), r * cos(th) } }
    print "v 0 0 -" r
    row = nu + 1
    for (i = 0; i < nu; i++) printf "f 1 %d %d\n", 2 + i, 3 + i
    for (j = 0; j < nv - 2; j++) for (i = 0; i < nu; i++) { a = 2 + j * row + i; c = a + row
        printf "f %d %d %d\nf %d %d %d\n", a, c, a + 1, a + 1, c, c + 1 }
    base = 2 + (nv - 2) * row; last = 2 + (nv - 1) * row
    for (i = 0; i < nu; i++) printf "f %d %d %d\n", base + i, last, base + i + 1 }' >"$tmp/$name.obj"
"$build/tools/flight/lodflight" --out "$tmp" --seconds 3 --intro-ms 1000 || exit 1

bash "$src/scripts/run.sh" --build "$build" --no-build --out "$tmp/runs" --mesh "$tmp/$name.obj" \
    --demo "$tmp/demo.txt" --only swpm,full --no-figures >"$tmp/out.txt" 2>"$tmp/err.txt"
status=$?
[ $status -eq 0 ] || fail "run.sh ended with status $status: $(tail -n 1 "$tmp/err.txt")"
run="$tmp/runs/latest"
for row in swpm_demo full_detail; do
    [ "$(cat "$run/$row/status.txt" 2>/dev/null)" = ok ] || fail "$row: status \"$(cat "$run/$row/status.txt" 2>/dev/null)\""
    [ ! -e "$run/$row/limit.txt" ] && [ ! -e "$run/$row/popping.txt" ] || fail "$row: a figure was made with --no-figures"
done
grep -q 'limit figure\|popping figure' "$tmp/out.txt" && fail "the run spoke of figures with --no-figures"
cmp -s "$models/t72_vb.txt" "$models/full/t72_vb.txt" || fail "the two models of the mesh have different vertex files"
cmp -s "$models/t72_vb.txt" "$run/full_detail/t72_vb.txt" || fail "the full-detail row did not play the mesh's model"
grep -q "\"mesh\": \"$tmp/$name.obj\"" "$run/summary.json" || fail "summary.json does not name the mesh"
[ -z "$(find "$build" -maxdepth 1 -name "models-$name.*")" ] || fail "the preparation left a folder beside $models"
kill -0 $wm 2>/dev/null || fail "openbox ended during the run"

if [ $fails -ne 0 ]; then
    sed 's/^/    /' "$tmp/out.txt" "$tmp/err.txt"
    echo "$fails check(s) failed"
    exit 1
fi
echo "desktop run passed"
