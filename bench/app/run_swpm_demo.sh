#!/usr/bin/env bash
# Runs swpm_demo on its default camera for a fixed time under a private Xvfb and prints the
# per-second FPS, MTPS and DIP/s and the closing report.
#   bench/app/run_swpm_demo.sh [build-dir] [seconds]     (defaults: build/, 20)
# The build directory must hold bench/app/swpm_demo_run and the default model files in
# models/ (cmake --build <dir> --target swpm_demo_run builds both).
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$LOD_ROOT/build}" && pwd)
seconds=${2:-20}
run="$build/bench/app/swpm_demo_run"
models="$build/models"
[ -x "$run" ] || { echo "no $run: build the swpm_demo_run target first" >&2; exit 1; }
for f in t72_vb.txt t72_s.txt t72_e.txt; do
  [ -r "$models/$f" ] || { echo "no $models/$f: build the lod_models target first" >&2; exit 1; }
done

. "$LOD_ROOT/scripts/xvfb.sh"
lod_start_xvfb
trap lod_stop_xvfb EXIT
echo "swpm_demo, default camera, ${seconds} s, renderer: $("$build/tools/runner/lodglprobe" 2>/dev/null | sed -n 's/^GL_RENDERER=//p' || true)"
cd "$models"
"$run" "$seconds"
