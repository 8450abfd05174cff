#!/usr/bin/env bash
# Sourced by the Windows end-to-end tests. Runs the Windows build's programs under Wine (the
# suite's prefix, whose wineserver scripts/test.sh --windows keeps running) and the Linux
# build's beside them on the suite's X server, finds their windows, types keys and clicks as a
# user does, and reads screenshots with lod_wine_picture.
#
# Every test script is called as:  SCRIPT SOURCE_DIR WINDOWS_BUILD HOST_BUILD [ARGS...]
# It needs DISPLAY and WINEPREFIX (scripts/test.sh --windows sets both). A failed check ends the
# test with "FAIL: <what>" and status 1; the scratch folders of a failed test are kept and
# named, those of a passed one removed; every program a test started is ended with it.
set -euo pipefail

T_SOURCE=$1 T_WINBUILD=$2 T_HOST=$3
shift 3
. "$T_SOURCE/scripts/wine.sh"
T_PICTURE=$T_HOST/tests/windows/lod_wine_picture
T_PIDS=()
T_SCRATCH=()
T_FAILED=0
T_ON_EXIT=""  # a command of the test's own to run at the end, after its programs are ended

t_cleanup() {
  local pid d
  for pid in "${T_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${T_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ -z "$T_ON_EXIT" ] || $T_ON_EXIT || true
  for d in "${T_SCRATCH[@]}"; do
    if [ "$T_FAILED" = 1 ]; then echo "kept: $d"; else rm -rf "$d"; fi
  done
}
trap t_cleanup EXIT

t_fail() {
  T_FAILED=1
  echo "FAIL: $*"
  exit 1
}

t_note() { echo "  $*"; }

[ -n "${DISPLAY:-}" ] || t_fail "no DISPLAY (run the Windows tests through scripts/test.sh --windows)"
[ -n "${WINEPREFIX:-}" ] || t_fail "no WINEPREFIX (run the Windows tests through scripts/test.sh --windows)"
[ -x "$T_PICTURE" ] || t_fail "$T_PICTURE is missing (scripts/test.sh --windows builds it in the Linux build)"
export WINEDEBUG=-all

# t_scratch VAR: a new scratch folder in VAR (removed at the end unless the test failed).
t_scratch() {
  local d
  d=$(mktemp -d /tmp/lod-wine-e2e.XXXXXX)
  T_SCRATCH+=("$d")
  printf -v "$1" '%s' "$d"
}

# t_models DIR PROGRAM: the Linux lodprep's model files of swpm_demo or dlod_demo into DIR.
t_models() {
  local f files
  case $2 in
    swpm_demo) files="t72_vb.txt t72_s.txt t72_e.txt" ;;
    dlod_demo) files="t72d_vb.txt t72d_dlod.txt t72d_ds.txt" ;;
    *) t_fail "no model files for $2" ;;
  esac
  for f in $files; do cp "$T_HOST/models/$f" "$1/" || t_fail "cannot copy $T_HOST/models/$f"; done
}

# t_start VAR DIR COMMAND...: starts COMMAND in DIR (stdout.txt and stderr.txt there) and puts
# its process id in VAR. A Windows program is started with "$LOD_WINE" program.exe: the loader
# execs in place, so the id is the program's own, the one its windows carry.
t_start() {
  local var=$1 dir=$2
  shift 2
  (cd "$dir" && exec "$@" >"$dir/stdout.txt" 2>"$dir/stderr.txt" </dev/null) &
  T_PIDS+=($!)
  printf -v "$var" '%s' "$!"
}

# t_window VAR PID TITLE SECONDS: the visible top-level window of PID whose title starts with
# TITLE, into VAR.
t_window() {
  local var=$1 pid=$2 title=$3 seconds=$4 w="" c i
  for ((i = 0; i < seconds * 5; ++i)); do
    kill -0 "$pid" 2>/dev/null || t_fail "process $pid ended before its window \"$title\" was shown"
    # (xdotool's own name pattern is not applied together with --pid: the titles are read here.)
    for c in $(t_windows_of "$pid"); do
      [[ "$(timeout 10 xdotool getwindowname "$c" 2>/dev/null)" == "$title"* ]] && { w=$c; break; }
    done
    [ -n "$w" ] && break
    sleep 0.2
  done
  [ -n "$w" ] || t_fail "no window \"$title\" of process $pid after $seconds s"
  printf -v "$var" '%s' "$w"
}

# t_windows_of PID: the ids of the visible windows of PID, one a line.
t_windows_of() { timeout 10 xdotool search --onlyvisible --pid "$1" 2>/dev/null || true; }

# t_geometry WINDOW: "X Y W H" of the window on the screen.
t_geometry() {
  timeout 10 xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

# t_area VAR WINDOW: the render area, the largest child of the top-level window, as
# "X,Y,W,H" relative to the window, into VAR.
t_area() {
  local a
  a=$(timeout 10 xwininfo -id "$2" -children | awk '/^ +0x[0-9a-f]+ / {
        if (match($0, /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+/)) {
          split(substr($0, RSTART, RLENGTH), g, /[x+]/)
          if (g[1] * g[2] > best) { best = g[1] * g[2]; r = g[3] "," g[4] "," g[1] "," g[2] } } }
        END { print r }')
  [ -n "$a" ] || t_fail "window $2 has no render area"
  printf -v "$1" '%s' "$a"
}

# t_shot WINDOW FILE: a screenshot of the window (frame and menu bar included) as a PPM file.
t_shot() { timeout 20 import -window "$1" -depth 8 "ppm:$2" || t_fail "no screenshot of window $1"; }

# t_classes VAR FILE [X,Y,W,H]: the colour classes of a picture, as "white=N black=N ...", into
# VAR; t_field TEXT NAME prints one count of it.
t_classes() {
  local out
  out=$("$T_PICTURE" classes "${@:2}") || t_fail "lod_wine_picture classes ${*:2}: $out"
  printf -v "$1" '%s' "$out"
}
t_field() { sed -n "s/.*\\b$2=\\([0-9]*\\).*/\\1/p" <<<"$1"; }

# Keys and clicks go through one lock for the whole suite: each needs the keyboard focus on
# its window, and tests that run at the same time must not take it from each other.
T_INPUT_LOCK=$T_WINBUILD/tests/windows/input.lock

# t_key WINDOW KEY...: the window gets the keyboard focus, then the keys are typed (xdotool,
# through the X server's input like a keyboard's).
t_key() {
  local w=$1
  shift
  (
    flock 9
    timeout 10 xdotool windowraise "$w" windowfocus --sync "$w" || exit 1
    sleep 0.2
    timeout 10 xdotool key --delay 50 "$@" || exit 1
  ) 9>"$T_INPUT_LOCK" || t_fail "could not type $* into window $w"
}

# t_type WINDOW TEXT: as t_key, the characters of TEXT.
t_type() {
  (
    flock 9
    timeout 10 xdotool windowfocus --sync "$1" || exit 1
    sleep 0.2
    timeout 10 xdotool type --delay 50 "$2" || exit 1
  ) 9>"$T_INPUT_LOCK" || t_fail "could not type \"$2\" into window $1"
}

# t_click WINDOW X Y: a left click at X, Y inside the window.
t_click() {
  (
    flock 9
    timeout 10 xdotool mousemove --window "$1" "$2" "$3" || exit 1
    sleep 0.2
    timeout 10 xdotool click 1 || exit 1
  ) 9>"$T_INPUT_LOCK" || t_fail "could not click window $1 at $2, $3"
}

# t_wait_exit VAR PID SECONDS: the exit status of PID into VAR (the test fails when it is
# still running after SECONDS).
t_wait_exit() {
  local _var=$1 _pid=$2 _seconds=$3 _i _status
  for ((_i = 0; _i < _seconds * 10; ++_i)); do
    kill -0 "$_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$_pid" 2>/dev/null && t_fail "process $_pid still runs after $_seconds s"
  _status=0
  wait "$_pid" || _status=$?
  printf -v "$_var" '%s' "$_status"
}

# t_until SECONDS COMMAND...: runs COMMAND every half second until it succeeds; false after
# SECONDS. (Frames take up to seconds each on a software renderer on two processors.)
t_until() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 2; ++i)); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}

# t_report FILE: checks a program's closing report (the first line names the processor and the
# run's time, six phase shares follow, CR LF line ends).
t_report() {
  local lines
  lines=$(wc -l <"$1")
  [ "$lines" -eq 7 ] || t_fail "the closing report has $lines lines, not 7: $(head -c 600 "$1")"
  grep -q $'execution time: [0-9.]* sec\r$' "$1" || t_fail "no execution time in the report: $(head -1 "$1")"
  [ "$(grep -c $'^  [A-Za-z]*:\t[0-9]*\\.[0-9]%\r$' "$1")" -eq 6 ] || t_fail "the report lacks its six shares"
}
