#!/usr/bin/env bash
# Runs dlod_demo and then swpm_demo, each on its default camera for the same fixed time,
# under one private Xvfb, and prints their per-second FPS, MTPS and DIP/s, the means and
# the closing reports.
#   bench/dlod/run_dlod_demo.sh [build-dir] [seconds]     (defaults: build/, 20)
# The build directory must hold bench/dlod/dlod_demo_run, bench/app/swpm_demo_run and the
# default model files in models/ (cmake --build <dir> --target dlod_demo_run swpm_demo_run).
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$LOD_ROOT/build}" && pwd)
seconds=${2:-20}
models="$build/models"
for run in "$build/bench/dlod/dlod_demo_run" "$build/bench/app/swpm_demo_run"; do
  [ -x "$run" ] || { echo "no $run: build it first" >&2; exit 1; }
done
for f in t72d_vb.txt t72d_dlod.txt t72d_ds.txt t72_vb.txt t72_s.txt t72_e.txt; do
  [ -r "$models/$f" ] || { echo "no $models/$f: build the lod_models target first" >&2; exit 1; }
done

. "$LOD_ROOT/scripts/xvfb.sh"
lod_start_xvfb
trap lod_stop_xvfb EXIT
echo "renderer: $(glxinfo -B 2>/dev/null | sed -n 's/^OpenGL renderer string: //p' || true)"
cd "$models"
echo "== dlod_demo, default camera, ${seconds} s"
"$build/bench/dlod/dlod_demo_run" "$seconds"
echo "== swpm_demo, default camera, ${seconds} s"
"$build/bench/app/swpm_demo_run" "$seconds"
