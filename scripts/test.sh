#!/usr/bin/env bash
# Builds everything and runs the whole test suite under a private Xvfb.
#   scripts/test.sh           normal build in build/
#   scripts/test.sh --asan    AddressSanitizer + UBSan build in build-asan/ (unit and end-to-end tests)
#   scripts/test.sh --fuzz    the fuzz targets (clang, ASan + UBSan) in build-fuzz/, each replaying
#                             its seed corpus once
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LOD_ROOT/scripts/deps.sh"
. "$LOD_ROOT/scripts/xvfb.sh"

if [ "${1:-}" = "--fuzz" ]; then
  lod_ensure_packages
  dir="$LOD_ROOT/build-fuzz"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  CC=clang CXX=clang++ cmake -S "$LOD_ROOT" -B "$dir" -G Ninja -DLOD_FUZZ=ON -DLOD_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$dir" --parallel "$(nproc)" --target lod_fuzz
  ctest --test-dir "$dir" -L fuzz --output-on-failure --parallel "$(nproc)" --timeout 300
  exit
fi

dir="$LOD_ROOT/build"; args=()
if [ "${1:-}" = "--asan" ]; then
  dir="$LOD_ROOT/build-asan"; args=(-DLOD_SANITIZE=ON -DLOD_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$LOD_ROOT/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

lod_ensure_packages
lod_configure_build "$dir" "${args[@]}"
lod_start_xvfb
trap lod_stop_xvfb EXIT
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 300
