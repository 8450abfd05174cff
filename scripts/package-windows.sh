#!/usr/bin/env bash
# Makes build-windows/lodbench-windows.zip: both programs cross-built for 64-bit Windows, the
# default model files, the default flight and its intro picture (made here by the Linux
# lodprep and lodflight, in build/), and README.txt on running them and playing the flight.
#   scripts/package-windows.sh
# Installs the missing Debian packages as scripts/test.sh does (as root; otherwise it prints
# the one apt-get line to run), builds what is not built yet, and prints the zip's path.
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LOD_ROOT/scripts/deps.sh"

lod_ensure_packages "${LOD_PACKAGES[@]}" "${LOD_WINDOWS_PACKAGES[@]}"
host="$LOD_ROOT/build" dir="$LOD_ROOT/build-windows"
lod_configure "$host"
lod_build "$host" --target lod_models lod_run_files
lod_configure "$dir" -DCMAKE_TOOLCHAIN_FILE="$LOD_ROOT/cmake/mingw-w64-x86_64.cmake" \
  -DLOD_HOST_MODEL_DIR="$host/models"
lod_build "$dir" --target swpm_demo dlod_demo

stage="$dir/package/lodbench-windows"
rm -rf "$dir/package" "$dir/lodbench-windows.zip"
mkdir -p "$stage"
cp "$dir/programs/swpm_demo.exe" "$dir/programs/dlod_demo.exe" "$stage/"
for f in t72_vb.txt t72_s.txt t72_e.txt t72d_vb.txt t72d_dlod.txt t72d_ds.txt demo.txt intro.tga; do
  cp "$host/models/$f" "$stage/" || { echo "ERROR: $host/models/$f is missing" >&2; exit 1; }
done
# The text with Windows line ends, so that Notepad shows its lines.
sed 's/$/\r/' >"$stage/README.txt" <<'EOF'
lodbench for Windows
====================

Two OpenGL programs that draw a field of 7000 tanks, each at its own level of detail:

  swpm_demo.exe  sliding-window progressive mesh (one index array, one draw call a level)
  dlod_demo.exe  discrete levels with geomorphing between them

Both are 64-bit Windows programs and need nothing else installed: a graphics driver with
OpenGL 1.1 and the extensions GL_ARB_multitexture, GL_ARB_vertex_program and
GL_ARB_vertex_buffer_object (any current driver has them).

Running
-------
Keep the files of this folder together: each program reads its model files (t72_*.txt for
swpm_demo, t72d_*.txt for dlod_demo) and the flight (demo.txt, intro.tga) from the folder it
is started in. Double-click the program (a console window opens beside it), or start it
from a command prompt in this folder to keep what it prints there (the profile of the frame
time when it closes, and any ERROR: line):

  cd lodbench-windows
  swpm_demo.exe

Playing the flight
------------------
Press P. The program shows the intro picture for 3 seconds, then flies the camera over the
field for 60 seconds, writing results.txt in this folder once a second (the frame rate and
the triangles per second of that second), and closes itself at the end. P again stops the
flight early.

Keys and menus
--------------
  left-button drag       look around
  arrow keys, keypad     move
  Home                   back to the start camera
  W, G, L                wireframe, geomorphing, lighting (also in the Render menu)
  U                      the curve panel: type alpha, beta, gamma, eta, omega, press Apply
  Objects (menu)         the number of tanks, at most 100,000
  R                      record a flight of your own to demo.txt (R again stops; this
                         replaces the default flight: keep a copy of demo.txt first)
  1                      a once-per-second trace in the console window

The model files and the flight were made on Linux by the project's tools (lodprep,
lodflight); the Windows programs read them as they are.
EOF
(cd "$dir/package" && zip -q -X -r "$dir/lodbench-windows.zip" lodbench-windows)
echo "Wrote $dir/lodbench-windows.zip ($(du -h "$dir/lodbench-windows.zip" | cut -f1)):"
unzip -l "$dir/lodbench-windows.zip" | sed -n '4,$p' | head -n -2 | awk '{print "  " $4}'
