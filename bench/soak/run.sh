#!/usr/bin/env bash
# Soak: plays a long flight in one of the programs for the given time under a private Xvfb
# and samples its memory every 10 s into a table.
#   bench/soak/run.sh [MINUTES] [swpm_demo|dlod_demo] [LOOP_SECONDS]   defaults: 20, swpm_demo, 120
# The flight (bench/soak/make_flight.sh) lasts LOOP_SECONDS and ends the playback with the Play
# command; when "results.txt" stops growing the script gives P again, so the demo is
# replayed from its start all along (playing truncates the file). At the end a one-line demo closes the program.
# Columns of the table (build/soak/<program>-<date>/samples.txt):
#   t_s        seconds since the first sample
#   rss_kb     VmRSS from /proc/PID/status (everything resident: code, GL driver, heap, stacks)
#   anon_kb    Anonymous from /proc/PID/smaps_rollup (resident private anonymous memory: the
#              malloc heap and arenas, large malloc blocks, thread stacks, driver buffers)
#   heap_kb    bytes in use in the malloc heap (glibc's own count, all arenas and mmapped
#              blocks: the live heap, ours and the GL driver's) from malloc_stats() called
#              through gdb at the next buffer swap; "-" when that failed
#   sys_kb     bytes the allocator has taken from the kernel (the same call's total
#              "system bytes": live blocks plus free ones it keeps, and for the threads'
#              arenas the whole writable part of their heaps, touched or not, so it is far
#              above anon_kb); both programs ask it to keep its heap, see app/heap_tuning.h
#   results    lines in "results.txt" (one per second of playback)
#   plays      how often P was given
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$LOD_ROOT/scripts/deps.sh"
. "$LOD_ROOT/scripts/xvfb.sh"

minutes=${1:-20}
program=${2:-swpm_demo}
loop=${3:-120}
case "$program" in
  swpm_demo) prefix=t72_ ;;
  dlod_demo) prefix=t72d_ ;;
  *) echo "usage: $0 [MINUTES] [swpm_demo|dlod_demo] [LOOP_SECONDS]" >&2; exit 2 ;;
esac

lod_ensure_packages
lod_configure_build "$LOD_ROOT/build" >/dev/null
out="$LOD_ROOT/build/soak/$program-$(date +%Y%m%d-%H%M%S)"
work="$out/work"
mkdir -p "$work"
cp "$LOD_ROOT"/build/models/"$prefix"*.txt "$work/"
"$LOD_ROOT/bench/soak/make_flight.sh" "$loop" >"$work/demo.txt"

lod_start_xvfb >/dev/null
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  lod_stop_xvfb
}
trap cleanup EXIT

(cd "$work" && exec "$LOD_ROOT/build/programs/$program") >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
# P is typed as the benchmark run types it: into the program's top-level window, found by
# its process among all windows.
press_play() {
  "$LOD_ROOT/build/tools/runner/lodrun" --press-play "$pid" || return 1
  plays=$((plays + 1))
}

# glibc's malloc_stats() writes its figures to the program's standard error; the total is
# the last "in use bytes" line. It takes every arena's lock, so it is called only where the
# main thread holds none: at the entry of the buffer swap (the other threads run on during
# the call and release theirs).
# Prints "IN_USE_KB SYSTEM_KB" of the allocator's total, or "- -". EXTRA is one more gdb
# command run before the figures are taken.
heap_kb() {
  local before extra=${1:-}
  before=$(wc -l <"$out/stderr.txt")
  local cmds=(-ex 'set breakpoint pending off' -ex 'break glXSwapBuffers' -ex 'continue' -ex 'delete')
  [ -n "$extra" ] && cmds+=(-ex "$extra")
  cmds+=(-ex 'call (void) malloc_stats()' -ex 'call (int) fflush(0)' -ex 'detach')
  timeout -s INT 60 gdb -batch -nx -p "$pid" "${cmds[@]}" >"$out/gdb.txt" 2>&1 || { echo "- -"; return; }
  tail -n +"$((before + 1))" "$out/stderr.txt" | awk '
    /^in use bytes/ {u = $NF} /^system bytes/ {s = $NF}
    END {if (u == "" || s == "") print "- -"; else printf "%d %d\n", u / 1024, s / 1024}'
}

plays=0
idle=0
last_results=-1
press_play || { echo "no window of $program"; exit 1; }
echo "t_s rss_kb anon_kb heap_kb sys_kb results plays" | tee "$out/samples.txt"
start=$(date +%s)
end=$((start + minutes * 60))
while [ "$(date +%s)" -lt "$end" ]; do
  now=$(date +%s)
  kill -0 "$pid" 2>/dev/null || { echo "$program ended early (see $out)"; exit 1; }
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  anon=$(awk '/^Anonymous:/ {print $2}' "/proc/$pid/smaps_rollup")
  read -r heap sys < <(heap_kb)
  results=$( [ -f "$work/results.txt" ] && wc -l <"$work/results.txt" || echo 0)
  echo "$(( now - start )) $rss $anon $heap $sys $results $plays" | tee -a "$out/samples.txt"
  # Playback has ended when results.txt has not grown over two sample periods (gdb holds the
  # program for a few seconds at each sample, so one period without a line proves nothing).
  if [ "$results" = "$last_results" ]; then idle=$((idle + 1)); else idle=0; fi
  last_results=$results
  if [ "$idle" -ge 2 ]; then press_play; idle=0; fi
  sleep $(( 10 - ($(date +%s) - now) > 0 ? 10 - ($(date +%s) - now) : 0 ))
done

# What of the anonymous memory is free heap the allocator keeps: trim it and sample again.
anon_before=$(awk '/^Anonymous:/ {print $2}' "/proc/$pid/smaps_rollup")
read -r heap sys < <(heap_kb 'call (int) malloc_trim(0)')
anon_after=$(awk '/^Anonymous:/ {print $2}' "/proc/$pid/smaps_rollup")
echo "anon_before_trim_kb $anon_before anon_after_trim_kb $anon_after heap_kb $heap sys_kb $sys" >"$out/trim.txt"

# Close the program through a demo of one window-close line: P stops the flight (if it is
# still playing) and P again plays the closing demo.
printf '0000000 WMSG 16 0 0\r\n' >"$work/demo.txt"
for _ in 1 2 3; do
  kill -0 "$pid" 2>/dev/null || break
  press_play || true
  sleep 3
done
status=0
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then echo "$program did not close"; status=1; else wait "$pid" || status=$?; fi
pid=""
echo "exit status $status; report:"; cat "$out/stdout.txt"

"$LOD_ROOT/bench/soak/growth.sh" "$out/samples.txt" "$out/trim.txt" | tee "$out/growth.txt"
echo "samples in $out/samples.txt"
exit "$status"
