#!/usr/bin/env bash
# A frame at a fixed camera read back from the Windows build of one program (under Wine, the
# same Mesa underneath) against the Linux build's frame of the same model files and camera
# (lod_frame_grab_<build>, the program's own application and passes): at most 0.5 % of the
# pixels differ, over the whole scene and over the presented frame outside the statistics
# text (drawn by GDI on Windows, by FreeType on Linux). Two cameras: the programs' start
# camera, low over the tanks, and the default flight's camera at 30 s, high over the field.
#   frame_test.sh SOURCE_DIR WINDOWS_BUILD HOST_BUILD swpm|dlod
. "$(dirname "$0")/harness.sh"
build=$1
case $build in
  swpm) program=swpm_demo ;;
  dlod) program=dlod_demo ;;
  *) t_fail "unknown build $build" ;;
esac
MAX_SHARE=0.005
# The frame is 640 x 480; the statistics text's four lines start 150 pixels from the right
# and stay within the top 130 rows.
TEXT=488,0,152,130

t_scratch dir
t_models "$dir" "$program"
# The flight's camera at 30 s: its five DATA lines (pitch, yaw, x, y, z).
camera=$(awk '{ sub(/\r$/, "") } $1 == "0030000" && $2 == "DATA" { v[$3] = $4 } END { if (length(v) == 5) print v[0], v[1], v[2], v[3], v[4] }' \
  "$T_HOST/models/demo.txt")
[ -n "$camera" ] || t_fail "the default flight has no camera at 30 s"

grab() {  # NAME CAMERA...: both builds' pictures of one camera, then the comparisons
  local name=$1 out
  shift
  out=$(cd "$dir" && "$T_HOST/tests/windows/lod_frame_grab_$build" "linux-$name-scene.tga" "linux-$name-frame.tga" "$@" 2>&1) ||
    t_fail "the Linux frame ($name): $out"
  out=$(cd "$dir" && "$LOD_WINE" "$T_WINBUILD/tests/windows/lod_frame_grab_$build.exe" "windows-$name-scene.tga" \
    "windows-$name-frame.tga" "$@" 2>&1) || t_fail "the Windows frame ($name): $out"
  out=$("$T_PICTURE" compare "$dir/linux-$name-scene.tga" "$dir/windows-$name-scene.tga" --max-share $MAX_SHARE \
    --diff "$dir/$name-scene-difference.png") || t_fail "the scene at the $name camera: $out"
  t_note "$name camera, scene: $out"
  out=$("$T_PICTURE" compare "$dir/linux-$name-frame.tga" "$dir/windows-$name-frame.tga" --exclude $TEXT \
    --max-share $MAX_SHARE --diff "$dir/$name-frame-difference.png") || t_fail "the frame at the $name camera: $out"
  t_note "$name camera, frame: $out"
  # The frames show the scene: tanks and ground, not an empty or black picture.
  t_classes c "$dir/windows-$name-scene.tga"
  [ "$(t_field "$c" lit)" -gt 3000 ] && [ "$(t_field "$c" white)" -gt 3000 ] ||
    t_fail "the $name frame shows no tanks on the ground: $c"
}
grab start
# shellcheck disable=SC2086
grab flight $camera
echo "PASS: the $program frames of Windows and Linux agree at both cameras"
