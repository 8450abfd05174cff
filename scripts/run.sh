#!/usr/bin/env bash
# Builds the programs and starts the benchmark on the default model.
#   scripts/run.sh          swpm_demo (sliding-window progressive mesh)
#   scripts/run.sh dlod     dlod_demo (discrete levels)
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LOD_ROOT/scripts/deps.sh"
lod_ensure_packages
dir="$LOD_ROOT/build"
lod_configure_build "$dir"
prog=swpm_demo; [ "${1:-}" = "dlod" ] && prog=dlod_demo
if [ -z "${DISPLAY:-}" ]; then
  echo "No DISPLAY set: starting a private Xvfb for the run (Ctrl-C stops it)."
  . "$LOD_ROOT/scripts/xvfb.sh"
  lod_start_xvfb
  trap lod_stop_xvfb EXIT
fi
mkdir -p "$dir/models"
cd "$dir/models"
echo "Starting $prog in $dir/models; it runs until its window is closed, then prints its profile."
"$dir/programs/$prog"
