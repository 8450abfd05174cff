#!/usr/bin/env bash
# Sourced by run.sh and test.sh: makes sure the Debian packages the build needs are present.
# As root the missing ones are installed with apt-get; otherwise the one command to run is printed.

LOD_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgl-dev libglx-dev libgl1-mesa-dri libglu1-mesa-dev libx11-dev libxrandr-dev
  libfltk1.3-dev libfreetype-dev libfontconfig-dev fonts-liberation2
  libopenmesh-dev libmeshoptimizer-dev libassimp-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps x11-utils imagemagick gnuplot-nox gdb openbox
  nlohmann-json3-dev chromium
)

# The Windows build (scripts/test.sh --windows): MinGW-w64's compilers (the posix-threads
# variant) and windres, Wine to run the programs and their tests, GoogleTest's sources (the
# cross build compiles them) and zip for the package.
LOD_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 googletest zip unzip
)

# lod_ensure_packages [PACKAGE...]: the given packages, LOD_PACKAGES when none are given.
lod_ensure_packages() {
  local missing=() p wanted=("$@")
  [ $# -gt 0 ] || wanted=("${LOD_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
      echo "apt-get failed" >&2; return 1; }
  else
    echo "Missing Debian packages. Run this once, then try again:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}

# lod_configure DIR [cmake args...]: configure DIR with Ninja; cmake's messages are shown only
# when it fails. lod_build DIR [cmake --build args...]: build it.
lod_configure() {
  local dir=$1 out; shift
  out=$(cmake -S "$LOD_ROOT" -B "$dir" -G Ninja "$@" 2>&1) || { printf '%s\n' "$out" >&2; return 1; }
}
lod_build() {
  local dir=$1; shift
  cmake --build "$dir" --parallel "$(nproc)" "$@"
}

# lod_configure_build DIR [cmake args...]: both.
lod_configure_build() {
  local dir=$1; shift
  lod_configure "$dir" "$@" && lod_build "$dir"
}
