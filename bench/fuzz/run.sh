#!/usr/bin/env bash
# Builds the libFuzzer targets of every file reader (clang, -DLOD_FUZZ=ON, ASan + UBSan) in
# build-fuzz/ and fuzzes them all at once for the given time, then prints per target the
# executions, executions per second (all its workers), the largest worker's peak RSS, the
# size of its working corpus and every finding (crash, leak, out-of-memory, timeout, slow
# input, sanitizer report).
#   bench/fuzz/run.sh [SECONDS] [WORKERS_PER_TARGET]      defaults: 60 s, a quarter of the cores
# The workers of one target share a working corpus under build-fuzz/fuzz/run/<target>/ that
# starts from the target's seeds (the seed folders themselves are only read). Findings are
# kept in build-fuzz/fuzz/run/<target>/artifacts/ (those of an earlier run are moved to
# artifacts/earlier/ first, so that the table counts this run's only).
# Every artifact is then replayed once by its target. lodprep's mesh reader reads in a
# child process and reports the child's crash, memory cap or time cap as the file's error;
# libFuzzer's and the sanitizers' handlers still run in that child and write an artifact
# that the target itself survives and that no worker's log names. Those are listed as
# "child N" (kept in artifacts/child/) and are not findings.
# Exit status 1 when anything was found.
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$LOD_ROOT/scripts/deps.sh"

seconds=${1:-60}
workers=${2:-$(( ($(nproc) + 3) / 4 ))}
dir="$LOD_ROOT/build-fuzz"

lod_ensure_packages
CC=clang CXX=clang++ cmake -S "$LOD_ROOT" -B "$dir" -G Ninja -DLOD_FUZZ=ON -DLOD_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target lod_fuzz >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run="$dir/fuzz/run"
mkdir -p "$run"
pids=()
for entry in "$dir"/fuzz/targets/*; do
  read -r binary seeds maxlen <"$entry"
  name=$(basename "$entry")
  mkdir -p "$run/$name/corpus" "$run/$name/artifacts/earlier" "$run/$name/logs"
  rm -f "$run/$name"/logs/*
  find "$run/$name/artifacts" -maxdepth 1 -type f -exec mv -t "$run/$name/artifacts/earlier" {} +
  for ((w = 0; w < workers; ++w)); do
    # The first folder is where new inputs go; the seeds are read at start.
    "$binary" -max_total_time="$seconds" -max_len="$maxlen" -rss_limit_mb=2048 -timeout=25 \
      -print_final_stats=1 -artifact_prefix="$run/$name/artifacts/" \
      "$run/$name/corpus" "$seeds" >"$run/$name/logs/worker$w.log" 2>&1 &
    pids+=($!)
  done
done
echo "Fuzzing $(ls "$dir/fuzz/targets" | wc -l) targets with $workers workers each for $seconds s..."
for pid in "${pids[@]}"; do wait "$pid" || true; done

# stat:: lines come from -print_final_stats; a worker that stopped at a finding prints them too.
# Findings: libFuzzer's artifacts by kind (crash-, leak-, oom-, timeout-, slow-unit-) and the
# sanitizer report lines of the logs.
printf '%-18s %12s %8s %8s %7s  %s\n' target executions exec/s rss_mb corpus findings
total=0; found=0
for entry in "$dir"/fuzz/targets/*; do
  name=$(basename "$entry")
  logs=("$run/$name"/logs/*.log)
  execs=$(cat "${logs[@]}" | awk '/^stat::number_of_executed_units:/ {s += $2} END {print s + 0}')
  rss=$(cat "${logs[@]}" | awk '/^stat::peak_rss_mb:/ {if ($2 > m) m = $2} END {print m + 0}')
  rate=$(( execs / (seconds > 0 ? seconds : 1) ))
  # An artifact that no worker's log names (libFuzzer says "Test unit written to" on the
  # standard error of the process that wrote it) and that the target survives when it is
  # replayed alone was written by a child process.
  read -r binary _ maxlen <"$entry"
  child=0
  for artifact in $(find "$run/$name/artifacts" -maxdepth 1 -type f); do
    if ! grep -q -F "Test unit written to $artifact" "${logs[@]}" &&
      timeout 120 "$binary" -max_len="$maxlen" "$artifact" >/dev/null 2>&1; then
      mkdir -p "$run/$name/artifacts/child"
      mv "$artifact" "$run/$name/artifacts/child/"
      child=$((child + 1))
    fi
  done
  kinds=""
  for kind in crash leak oom timeout slow-unit; do
    n=$(find "$run/$name/artifacts" -maxdepth 1 -type f -name "$kind-*" | wc -l)
    kinds+="$kind $n, "
  done
  # the logs carry no report of a child: its standard error is closed by the reader
  reports=$(cat "${logs[@]}" | grep -c -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' || true)
  artifacts=$(find "$run/$name/artifacts" -maxdepth 1 -type f | wc -l)
  { [ "$artifacts" -gt 0 ] || [ "$reports" -gt 0 ]; } && found=1
  printf '%-18s %12s %8s %8s %7s  %ssanitizer reports %s, child %s\n' "$name" "$execs" "$rate" "$rss" \
    "$(ls "$run/$name/corpus" | wc -l)" "$kinds" "$reports" "$child"
  total=$((total + execs))
done
echo "total: $total executions in $seconds s ($workers workers per target); findings in $run/<target>/"
exit "$found"
