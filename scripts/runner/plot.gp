# Frames per second and millions of triangles per second against time for every row of a
# benchmark run, from the run's results.csv (program,second,triangles_per_second,fps). The
# runner (tools/runner) calls it with:
#   csv, out, heading   the table, the picture, the title
#   n; p1..pn; f1..fn   the rows' labels and the "second" of each row's first results line:
#                       that line is left out, and its end is t = 0 (with an intro, the
#                       first frame after it)
#   ns; a1..ans; b1..bns  stretches with geomorphing off, in seconds on the same axis (shaded)
#   xmax                the flight's length in seconds (the time axis ends there); optional
set datafile separator ","
set terminal pngcairo size 1100,800 font "Liberation Sans,11" noenhanced
set output out
set multiplot layout 2,1 title (exists("heading") ? heading : "Benchmark run")
set grid
if (exists("xmax")) { set xrange [0:xmax] } else { set xrange [0:*] }
set key outside right top
set xlabel "seconds since the intro (t = 0: the first frame of the flight)"
label(i) = value(sprintf("p%d", i))
first(i) = value(sprintf("f%d", i))
if (!exists("ns")) ns = 0
do for [k=1:ns] {
    set object k rect from value(sprintf("a%d", k)), graph 0 to value(sprintf("b%d", k)), graph 1 behind fillcolor rgb "#e4e4e4" fillstyle solid 1.0 noborder
}
if (ns > 0) set label 1 "shaded: geomorphing off" at graph 0.01, graph 0.96 left front
# A row's own lines only; a row of another program, or its first line, has no value here.
in(i) = strcol(1) eq label(i) && $2 > first(i) + 1e-6
# Frame rates on a log scale: the programs' rates differ by the factor the run measures.
set ylabel "frames per second (log scale)"
set logscale y
plot for [i=1:n] csv every ::1 using ($2 - first(i)):(in(i) ? $4 : NaN) with linespoints pt 7 ps 0.4 lw 1.5 title label(i)
unset logscale y
set ylabel "million triangles per second"
set yrange [0:*]
plot for [i=1:n] csv every ::1 using ($2 - first(i)):(in(i) ? $3 / 1e6 : NaN) with linespoints pt 7 ps 0.4 lw 1.5 title label(i)
unset multiplot
