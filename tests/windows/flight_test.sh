#!/usr/bin/env bash
# The default flight (the Linux lodflight's demo.txt and intro picture) played by one Windows
# program under Wine, started as a user does (P), then by the Linux build of the same program:
# the Windows one plays to the flight's end, which closes it with status 0 and its report, and
# writes results.txt with as many lines as the Linux one (one a second; one more or less for
# where the seconds fall), in the same format.
#   flight_test.sh SOURCE_DIR WINDOWS_BUILD HOST_BUILD swpm_demo|dlod_demo
. "$(dirname "$0")/harness.sh"
program=$1
case $program in
  swpm_demo) title="Timedemo: SWPM - FPS: " ;;
  dlod_demo) title="Timedemo: DLOD - FPS: " ;;
  *) t_fail "unknown program $program" ;;
esac

# play DIR COMMAND...: the flight in DIR; its results.txt and report stay there.
play() {
  local dir=$1 pid win status
  shift
  t_models "$dir" "$program"
  cp "$T_HOST/models/demo.txt" "$T_HOST/models/intro.tga" "$dir/" || t_fail "no default flight in $T_HOST/models"
  t_start pid "$dir" "$@"
  t_window win "$pid" "$title" 90
  t_key "$win" p
  # 3 s of intro and 60 s of flight; the program closes itself at the end.
  t_wait_exit status "$pid" 400
  [ "$status" -eq 0 ] || t_fail "$* ended with status $status: $(head -c 600 "$dir/stdout.txt" "$dir/stderr.txt")"
  [ -s "$dir/results.txt" ] || t_fail "$* wrote no results.txt"
  t_report "$dir/stdout.txt"
}

t_scratch windows
t_scratch linux
start=$SECONDS
play "$windows" "$LOD_WINE" "$T_WINBUILD/programs/$program.exe"
t_note "Windows: played in $((SECONDS - start)) s"
start=$SECONDS
play "$linux" "$T_HOST/programs/$program"
t_note "Linux: played in $((SECONDS - start)) s"

w=$(wc -l <"$windows/results.txt") l=$(wc -l <"$linux/results.txt")
t_note "results.txt: $w lines on Windows, $l on Linux"
t_note "Windows: $(head -1 "$windows/results.txt" | tr -d '\r')"
t_note "Linux:   $(head -1 "$linux/results.txt" | tr -d '\r')"
# A line is a second and the part of the frame that passes it (a fifth of a second at 4-5 FPS),
# so which side of a line each frame falls decides the count: two flights of one build differ
# by up to 2 lines in 54 (53 and 55 both seen on a quiet machine). One line, or 3 % of them.
diff=$((w - l)) allowed=$(((l * 3 + 99) / 100))
[ "$allowed" -ge 1 ] || allowed=1
[ "${diff#-}" -le "$allowed" ] || t_fail "results.txt has $w lines on Windows and $l on Linux (at most $allowed apart)"
# The same fields, and the same line ends, on every line of both.
shape() { sed -e 's/[0-9][0-9.e+-]*/N/g' "$1" | sort -u | od -c | head -5; }
[ "$(shape "$windows/results.txt")" = "$(shape "$linux/results.txt")" ] ||
  t_fail "the results lines differ in form: $(head -2 "$windows/results.txt" | od -c | head -3)"
t_note "the Windows report: $(head -1 "$windows/stdout.txt" | tr -d '\r')"
echo "PASS: $program under Wine played the default flight to its end: status 0, $w results lines ($l on Linux), the report"
