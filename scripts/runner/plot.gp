# Frames per second and millions of triangles per second against time for every program of
# a benchmark run, from the run's results.csv (program,second,triangles_per_second,fps).
#   gnuplot -e "csv='results.csv'; out='results.png'; n=3; p1='swpm_demo'; p2='dlod_demo'; p3='full detail'" plot.gp
set datafile separator ","
set terminal pngcairo size 1100,800 font "Liberation Sans,11" noenhanced
set output out
set multiplot layout 2,1 title (exists("heading") ? heading : "Benchmark run")
set grid
set key outside right top
set xlabel "seconds of playback"
label(i) = value(sprintf("p%d", i))
# A row of another program has no value here, which breaks no line of this one.
# Frame rates on a log scale: the programs' rates differ by the factor the run measures.
set ylabel "frames per second (log scale)"
set logscale y
plot for [i=1:n] csv every ::1 using 2:(strcol(1) eq label(i) ? $4 : NaN) with linespoints pt 7 ps 0.4 lw 1.5 title label(i)
unset logscale y
set ylabel "million triangles per second"
set yrange [0:*]
plot for [i=1:n] csv every ::1 using 2:(strcol(1) eq label(i) ? $3 / 1e6 : NaN) with linespoints pt 7 ps 0.4 lw 1.5 title label(i)
unset multiplot
