#!/usr/bin/env bash
# Builds everything and runs the whole test suite under a private Xvfb.
#   scripts/test.sh           normal build in build/
#   scripts/test.sh --asan    AddressSanitizer + UBSan build in build-asan/ (unit and end-to-end tests)
#   scripts/test.sh --fuzz    the fuzz targets (clang, ASan + UBSan) in build-fuzz/, each replaying
#                             its seed corpus once
#   scripts/test.sh --windows the Windows build: cross-built with MinGW-w64 into build-windows/,
#                             its unit tests and both programs' end-to-end tests under Wine (a
#                             prefix in build-windows/wine), beside the Linux build in build/
#                             (lodprep's models, the flight, the Linux programs to compare with),
#                             and the zip of scripts/package-windows.sh
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LOD_ROOT/scripts/deps.sh"
. "$LOD_ROOT/scripts/xvfb.sh"

if [ "${1:-}" = "--windows" ]; then
  . "$LOD_ROOT/scripts/wine.sh"
  lod_ensure_packages "${LOD_PACKAGES[@]}" "${LOD_WINDOWS_PACKAGES[@]}"
  host="$LOD_ROOT/build" dir="$LOD_ROOT/build-windows"
  # The Linux side: the model files and the flight the Windows programs read, the Linux
  # programs and frame grabbers they are compared with, and the tests' picture reader.
  lod_configure "$host"
  lod_build "$host" --target lod_models lod_run_files swpm_demo dlod_demo lod_frame_grab_swpm lod_frame_grab_dlod \
    lod_wine_picture
  lod_configure_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$LOD_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DLOD_HOST_MODEL_DIR="$host/models" -DLOD_HOST_BUILD_DIR="$host"
  bash "$LOD_ROOT/scripts/package-windows.sh"
  lod_start_xvfb
  # The prefix's wineserver stays up for the whole suite (a program's start then costs about
  # 0.2 s) and is stopped at the end, before the X server.
  trap 'lod_wine_stop; lod_stop_xvfb' EXIT
  lod_wine_prefix "$dir/wine"
  lod_wine_start
  ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 1200
  exit
fi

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
