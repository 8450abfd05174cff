#!/usr/bin/env bash
# build-windows/lodbench-windows.zip (scripts/package-windows.sh) as a user gets it: unpacked
# into a new folder and run in a new Wine prefix (a machine that has seen nothing of the
# build), each program plays the flight the zip holds (P) to its end, writing results.txt
# and its report, with status 0. The zip holds what its README.txt says.
#   package_test.sh SOURCE_DIR WINDOWS_BUILD HOST_BUILD
. "$(dirname "$0")/harness.sh"
zip=$T_WINBUILD/lodbench-windows.zip
[ -f "$zip" ] || t_fail "$zip is missing (scripts/package-windows.sh makes it; scripts/test.sh --windows runs it)"

t_scratch dir
unzip -q "$zip" -d "$dir" || t_fail "cannot unpack $zip"
pkg=$dir/lodbench-windows
for f in swpm_demo.exe dlod_demo.exe t72_vb.txt t72_s.txt t72_e.txt t72d_vb.txt t72d_dlod.txt t72d_ds.txt \
  demo.txt intro.tga README.txt; do
  [ -s "$pkg/$f" ] || t_fail "the zip holds no $f"
done
grep -q "Press P" "$pkg/README.txt" || t_fail "README.txt does not say how to play the flight"
extra=$(cd "$pkg" && ls | grep -Ev '^(swpm_demo.exe|dlod_demo.exe|t72d?_[a-z]+\.txt|demo.txt|intro.tga|README.txt)$' || true)
[ -z "$extra" ] || t_fail "the zip holds files its README does not name: $extra"

# A prefix of its own, with its own wineserver, stopped at the end.
suitePrefix=$WINEPREFIX
start=$SECONDS
lod_wine_prefix "$dir/prefix" >/dev/null || t_fail "no new Wine prefix"
lod_wine_start || t_fail "the new prefix's wineserver did not start"
stop_prefix() { WINEPREFIX=$dir/prefix lod_wine_stop; }
T_ON_EXIT=stop_prefix
t_note "a new Wine prefix in $((SECONDS - start)) s ($WINEPREFIX; the suite's is $suitePrefix)"

for program in swpm_demo dlod_demo; do
  case $program in
    swpm_demo) title="Timedemo: SWPM - FPS: " ;;
    dlod_demo) title="Timedemo: DLOD - FPS: " ;;
  esac
  rm -f "$pkg/results.txt"
  start=$SECONDS
  t_start pid "$pkg" "$LOD_WINE" "$pkg/$program.exe"
  t_window win "$pid" "$title" 90
  t_key "$win" p
  t_wait_exit status "$pid" 400
  [ "$status" -eq 0 ] || t_fail "$program ended with status $status: $(head -c 600 "$pkg/stdout.txt" "$pkg/stderr.txt")"
  t_report "$pkg/stdout.txt"
  lines=$(wc -l <"$pkg/results.txt" 2>/dev/null || echo 0)
  # One line a second of a 63-second flight (fewer only below one frame a second).
  [ "$lines" -ge 40 ] || t_fail "$program wrote $lines results lines for the 63-second flight"
  t_note "$program from the zip: played in $((SECONDS - start)) s, $lines results lines, exit 0"
done
echo "PASS: the zip's programs played its flight in a new Wine prefix"
