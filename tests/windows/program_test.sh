#!/usr/bin/env bash
# One Windows program (swpm_demo or dlod_demo) under Wine, used as a person would: it starts in
# a folder of model files made by the Linux lodprep and shows its window with its menu bar;
# the Render menu opens from the bar; W toggles the wireframe; U opens the curve panel, whose
# Apply sets the curve the fields give (the plot and the tanks change); the Objects dialog
# takes a number of tanks; closing the window ends the program with status 0 and its report.
#   program_test.sh SOURCE_DIR WINDOWS_BUILD HOST_BUILD swpm_demo|dlod_demo
. "$(dirname "$0")/harness.sh"
program=$1
case $program in
  swpm_demo) title="Timedemo: SWPM - FPS: " ;;
  dlod_demo) title="Timedemo: DLOD - FPS: " ;;
  *) t_fail "unknown program $program" ;;
esac

t_scratch dir
t_models "$dir" "$program"
t_start pid "$dir" "$LOD_WINE" "$T_WINBUILD/programs/$program.exe"
# The frame rate in the title: the main loop runs.
t_window win "$pid" "$title" 90
t_area area "$win"
IFS=, read -r ax ay aw ah <<<"$area"
t_note "window $win, render area $aw x $ah at $ax, $ay"
[ "$aw" -ge 600 ] && [ "$ah" -ge 600 ] || t_fail "the render area is $aw x $ah"

# The menu bar, between the caption and the render area: the words Render, Objects, Home and
# Demo.
t_shot "$win" "$dir/start.ppm"
band="$ax,$((ay - 20)),$aw,19"
words=$("$T_PICTURE" words "$dir/start.ppm" "$band") || t_fail "$words"
read -r -a word <<<"$words"
[ "${#word[@]}" -eq 4 ] || t_fail "the menu bar shows ${#word[@]} words, not Render, Objects, Home and Demo: $words"
t_note "menu bar words at columns $words"
centre() { local a=${1%-*} b=${1#*-}; echo $(((a + b) / 2)); }
menuY=$((ay - 10))

# The scene: the lit tanks on the white ground.
lower="$ax,$((ay + ah / 3)),$aw,$((ah * 2 / 3))"
t_classes c "$dir/start.ppm" "$lower"
lit=$(t_field "$c" lit) white=$(t_field "$c" white) total=$(t_field "$c" total) fillEdges=$(t_field "$c" edges)
[ "$lit" -gt $((total / 10)) ] && [ "$white" -gt $((total / 10)) ] || t_fail "no lit tanks on a white ground: $c"

# W: the wireframe (many more edges between the ground and the tanks' lines), W again: filled.
edges() {
  t_shot "$win" "$dir/now.ppm"
  t_classes c "$dir/now.ppm" "$lower"
  t_field "$c" edges
}
wire() { [ "$(edges)" -gt $((fillEdges * 2)) ]; }
filled() { [ "$(edges)" -lt $((fillEdges * 3 / 2)) ]; }
t_key "$win" w
t_until 60 wire || t_fail "W did not show the wireframe (edges $(edges), filled $fillEdges)"
t_note "W: wireframe edges $(edges), filled $fillEdges"
t_key "$win" w
t_until 60 filled || t_fail "W again did not fill the tanks (edges $(edges), filled $fillEdges)"

# Render, clicked in the menu bar, opens its menu (a new window of the program below the
# word); its first item, Wireframe, clicked, runs the command and closes the menu.
before=$(t_windows_of "$pid")
popup() {
  local w
  for w in $(t_windows_of "$pid"); do grep -qx "$w" <<<"$before" || { echo "$w"; return 0; }; done
  return 1
}
gone() { ! t_windows_of "$pid" | grep -qx "$1"; }
t_click "$win" "$(centre "${word[0]}")" "$menuY"
t_until 20 popup >/dev/null || t_fail "a click on Render opened no menu"
menu=$(popup)
read -r mx my mw mh <<<"$(t_geometry "$menu")"
t_note "the Render menu: $mw x $mh at $mx, $my"
[ "$mh" -ge 60 ] && [ "$mw" -ge 60 ] || t_fail "the Render menu is $mw x $mh"
t_click "$menu" 30 $((mh / 10))
t_until 20 gone "$menu" || t_fail "a click on Wireframe left the Render menu open"
t_until 60 wire || t_fail "Render > Wireframe did not show the wireframe (edges $(edges), filled $fillEdges)"
t_key "$win" w
t_until 60 filled || t_fail "W did not fill the tanks again (edges $(edges), filled $fillEdges)"
fillEdges=$(edges)

# U: the panel, a window of the program over the render area's top left with the curve's plot
# (green); Apply with alpha 0 and beta 0 flattens the plot on its bottom row and sets every
# tank to its coarsest level.
before=$(t_windows_of "$pid")
t_key "$win" u
t_until 30 popup >/dev/null || t_fail "U opened no panel"
panel=$(popup)
read -r px py pw ph <<<"$(t_geometry "$panel")"
t_note "the panel: $pw x $ph at $px, $py"
[ "$pw" -ge 150 ] && [ "$ph" -ge 120 ] || t_fail "the panel is $pw x $ph"
# The panel's template is 136 x 105 dialog units: its plot (a picture of 104 x 104 pixels) is
# at 57, 22, the alpha and beta fields are centred at 32, 36 and 32, 50.
du() { echo $(($1 * $2 / $3)); }
plotX=$(($(du 57 "$pw" 136) + 2)) plotY=$(du 22 "$ph" 105)
plotH=$((ph - plotY < 108 ? ph - plotY : 108))
plot="$plotX,$plotY,100,$plotH"
plotUpper="$plotX,$plotY,100,$((plotH - 24))"
t_shot "$panel" "$dir/panel.ppm"
t_classes c "$dir/panel.ppm" "$plotUpper"
[ "$(t_field "$c" green)" -ge 20 ] || t_fail "the panel shows no rising curve: $c"
for field in 36 50; do
  t_click "$panel" "$(du 32 "$pw" 136)" "$(du "$field" "$ph" 105)"
  t_key "$panel" End shift+Home
  t_type "$panel" 0
done
t_key "$panel" Return
flat() {
  t_shot "$panel" "$dir/panel.ppm"
  t_classes c "$dir/panel.ppm" "$plotUpper"
  [ "$(t_field "$c" green)" -eq 0 ] || return 1
  t_classes c "$dir/panel.ppm" "$plot"
  [ "$(t_field "$c" green)" -ge 20 ]
}
t_until 30 flat || t_fail "Apply did not flatten the plot: $c"
# Geomorphing takes the tanks to their coarsest shapes within a second or two.
sleep 3
coarseEdges=$(edges)
t_note "Apply alpha 0, beta 0: the tanks' edges $coarseEdges, at the start curve $fillEdges"
# The coarsest shapes (60 triangles of 6276) have other outlines: jagged slivers with the
# ground between them. The drift alone changes the count by a few per cent.
change=$(((coarseEdges - fillEdges) * 100 / fillEdges))
[ "${change#-}" -ge 25 ] || t_fail "the tanks kept their shapes (edges changed by $change %)"

# Objects, clicked in the menu bar: the "Enter a value" dialog; 1 and Enter leave one tank (out
# of sight), 7000 brings the field back. The first time a letter is typed before the number:
# the digits-only field refuses it and the dialog's hint line says so (its text is new black
# on the dialog).
inkOfDialog() {
  t_shot "$dialog" "$dir/dialog.ppm"
  t_classes c "$dir/dialog.ppm"
  t_field "$c" black
}
hinted() {
  ink=$(inkOfDialog)
  [ "$ink" -ge $((quiet + 40)) ]
}
objects() {
  t_click "$win" "$(centre "${word[1]}")" "$menuY"
  t_window dialog "$pid" "Enter a value" 30
  t_key "$dialog" End shift+Home
  if [ "${2:-}" = letter-first ]; then
    quiet=$(inkOfDialog)
    t_type "$dialog" x
    t_until 10 hinted || t_fail "a refused letter left the Objects dialog without its hint (black $quiet, then $ink)"
    t_note "Objects: a refused letter shows the hint (black $quiet, then $ink)"
  fi
  t_type "$dialog" "$1"
  t_key "$dialog" Return
  t_until 30 gone "$dialog" || t_fail "the Objects dialog stayed open after $1"
}
litShare() {
  t_shot "$win" "$dir/now.ppm"
  t_classes c "$dir/now.ppm" "$lower"
  echo $(($(t_field "$c" lit) * 100 / total))
}
few() { [ "$(litShare)" -lt 2 ]; }
many() { [ "$(litShare)" -ge 10 ]; }
objects 1 letter-first
t_until 60 few || t_fail "Objects 1 left $(litShare) % of the lower render area lit"
t_note "Objects 1: $(litShare) % of the lower render area lit"
objects 7000
t_until 90 many || t_fail "Objects 7000 did not bring the field back ($(litShare) % lit)"
t_note "Objects 7000: $(litShare) % lit"

# Closing the window (Alt+F4, as the system menu does it) ends the program with its report.
t_key "$win" alt+F4
t_wait_exit status "$pid" 60
[ "$status" -eq 0 ] || t_fail "exit status $status: $(cat "$dir/stdout.txt" "$dir/stderr.txt")"
t_report "$dir/stdout.txt"
echo "PASS: $program under Wine: window, menu, wireframe, panel, Objects, exit 0 with the report"
