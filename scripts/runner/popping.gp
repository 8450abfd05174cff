# The popping figure over time: the share of the window that popped in every sampled frame,
# from the "frame on|off T_MS POPPED CHANGED SHOWN" lines of each row's popping.txt. One row of
# panels per program: on the left level switching alone, on the right the frames as shown
# (with the tanks whose level of detail drops at the near plane), each on its own axis since
# the drops pop far more; geomorphing on and off are the figure's own two flights. The runner
# (tools/runner) calls it with:
#   out, heading        the picture, the title
#   n; p1..pn; d1..dn   the programs' labels and their popping.txt
#   ns; a1..ans; b1..bns  the demo's stretches with geomorphing off, in seconds from the end
#                       of the intro (shaded), the time axis of results.png
#   xmax                the flight's length in seconds (the time axis ends there); optional
set terminal pngcairo size 1100,(200 + 330 * n) font "Liberation Sans,11" noenhanced
set output out
set multiplot layout n,2 title (exists("heading") ? heading : "Popping")
set grid
if (exists("xmax")) { set xrange [0:xmax] } else { set xrange [0:*] }
set yrange [0:*]
# Above each panel, where it covers no line.
set key outside top center horizontal
set xlabel "seconds since the intro"
label(i) = value(sprintf("p%d", i))
data(i) = value(sprintf("d%d", i))
if (!exists("ns")) ns = 0
do for [k=1:ns] {
    set object k rect from value(sprintf("a%d", k)), graph 0 to value(sprintf("b%d", k)), graph 1 behind fillcolor rgb "#e4e4e4" fillstyle solid 1.0 noborder
}
if (ns > 0) set label 1 "shaded: geomorphing off in the demo" at graph 0.01, graph 0.94 left front
# A sampled frame of the flight with geomorphing g; every other line has no value here.
frame(g, col) = (strcol(1) eq "frame" && strcol(2) eq g) ? 100.0 * column(col) : NaN
do for [i=1:n] {
    set title label(i) . ": level switching alone"
    set ylabel "popped share of the window (%)"
    plot data(i) using ($3 / 1000.0):(frame("on", 4)) with lines lw 1.5 lc rgb "#1f77b4" title "geomorphing on", \
         data(i) using ($3 / 1000.0):(frame("off", 4)) with lines lw 1.5 lc rgb "#d62728" title "geomorphing off"
    set title label(i) . ": as shown, with the drops at the near plane"
    set ylabel "popped share of the window, as shown (%)"
    plot data(i) using ($3 / 1000.0):(frame("on", 6)) with lines lw 1.5 lc rgb "#1f77b4" title "geomorphing on", \
         data(i) using ($3 / 1000.0):(frame("off", 6)) with lines lw 1.5 lc rgb "#d62728" title "geomorphing off"
}
unset multiplot
