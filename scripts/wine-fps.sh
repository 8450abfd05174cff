#!/usr/bin/env bash
# The frame rate of each program's Windows build under Wine against its Linux build, on the
# default flight: PAIRS interleaved pairs per program (Linux, then Windows, then Linux...),
# each program alone on a private Xvfb. Needs the builds of scripts/test.sh --windows.
#   scripts/wine-fps.sh [PAIRS]          (default 3; about 2 x 65 s a pair and program)
# Prints one line per run and the means: "FPS mean" as the benchmark's table has it (frames
# over seconds, the first results line, which reaches back into the intro, left out).
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LOD_ROOT/scripts/xvfb.sh"
. "$LOD_ROOT/scripts/wine.sh"
pairs=${1:-3}
host="$LOD_ROOT/build" win="$LOD_ROOT/build-windows"
for f in "$host/programs/swpm_demo" "$win/programs/swpm_demo.exe" "$host/models/demo.txt"; do
  [ -e "$f" ] || { echo "ERROR: $f is missing: run bash scripts/test.sh --windows first" >&2; exit 1; }
done

lod_start_xvfb >/dev/null
work=$(mktemp -d /tmp/lod-wine-fps.XXXXXX)
trap 'lod_wine_stop; lod_stop_xvfb; rm -rf "$work"' EXIT
lod_wine_prefix "$win/wine"
lod_wine_start

# fps RESULTS: frames over seconds of the lines after the first (a line of frame rate f covers
# ceil(f) frames in ceil(f) / f seconds).
fps() {
  awk -F'\t' 'NR > 1 { f = $2 + 0; if (f <= 0) next; n = int(f); if (n < f) n++; frames += n; secs += n / f }
    END { if (secs > 0) printf "%.2f", frames / secs; else print "none" }' "$1"
}

# play OS PROGRAM: one flight; prints its FPS mean.
play() {
  local os=$1 program=$2 dir title pid w="" i c
  dir="$work/$os-$program"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$host"/models/t72* "$host/models/demo.txt" "$host/models/intro.tga" "$dir/"
  case $program in swpm_demo) title="Timedemo: SWPM - FPS: " ;; *) title="Timedemo: DLOD - FPS: " ;; esac
  if [ "$os" = windows ]; then
    (cd "$dir" && exec "$LOD_WINE" "$win/programs/$program.exe" >stdout.txt 2>stderr.txt </dev/null) &
  else
    (cd "$dir" && exec "$host/programs/$program" >stdout.txt 2>stderr.txt </dev/null) &
  fi
  pid=$!
  for ((i = 0; i < 300; ++i)); do
    [ -z "$w" ] || break
    for c in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null || true); do
      [[ "$(xdotool getwindowname "$c" 2>/dev/null)" == "$title"* ]] && w=$c
    done
    sleep 0.2
  done
  [ -n "$w" ] || { echo "ERROR: no window of $os $program" >&2; kill "$pid"; return 1; }
  xdotool windowraise "$w" windowfocus --sync "$w"
  sleep 0.2
  xdotool key p
  wait "$pid" || { echo "ERROR: $os $program ended with status $?" >&2; return 1; }
  fps "$dir/results.txt"
}

for program in swpm_demo dlod_demo; do
  lin=() wnd=()
  for ((p = 1; p <= pairs; ++p)); do
    l=$(play linux "$program") && w=$(play windows "$program") || exit 1
    lin+=("$l") wnd+=("$w")
    echo "$program pair $p: Linux $l FPS, Windows under Wine $w FPS"
  done
  mean() { printf '%s\n' "$@" | awk '{ s += $1 } END { printf "%.2f", s / NR }'; }
  echo "$program mean of $pairs: Linux $(mean "${lin[@]}") FPS, Windows under Wine $(mean "${wnd[@]}") FPS"
done
