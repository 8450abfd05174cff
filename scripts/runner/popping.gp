# The popping figure over time: the share of the window that popped in every sampled frame,
# from the "frame on|off T_MS POPPED CHANGED SHOWN" lines of each row's popping.txt. One panel
# per program; geomorphing on and off are the figure's own two flights. The runner
# (tools/runner) calls it with:
#   out, heading        the picture, the title
#   n; p1..pn; d1..dn   the programs' labels and their popping.txt
#   ns; a1..ans; b1..bns  the demo's stretches with geomorphing off, in seconds from the end
#                       of the intro (shaded), the time axis of results.png
set terminal pngcairo size 1100,800 font "Liberation Sans,11" noenhanced
set output out
set multiplot layout n,1 title (exists("heading") ? heading : "Popping")
set grid
set xrange [0:*]
set yrange [0:*]
set key outside right top
set xlabel "seconds since the intro"
# Level switching alone pops a small share; as shown, a tank dropping at the near plane pops
# far more: the two have axes of their own.
set ylabel "level switching alone: popped share of the window (%)"
set y2label "as shown, dashed (%)"
set y2range [0:*]
set ytics nomirror
set y2tics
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
    set title label(i)
    plot data(i) using ($3 / 1000.0):(frame("on", 4)) with lines lw 1.5 lc rgb "#1f77b4" title "geomorphing on: level switching", \
         data(i) using ($3 / 1000.0):(frame("off", 4)) with lines lw 1.5 lc rgb "#d62728" title "geomorphing off: level switching", \
         data(i) using ($3 / 1000.0):(frame("on", 6)) axes x1y2 with lines lw 1 dt 2 lc rgb "#1f77b4" title "geomorphing on: as shown", \
         data(i) using ($3 / 1000.0):(frame("off", 6)) axes x1y2 with lines lw 1 dt 2 lc rgb "#d62728" title "geomorphing off: as shown"
}
unset multiplot
