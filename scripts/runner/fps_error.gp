# Frame rate against image error: every sampled frame of each program's image-error measure
# (the share of pixels that differ from the full-detail picture, and the frame rate its own
# draw time gives), and one large point per program for the measure as a whole (the 99th
# percentile of the share, frames over the sum of their times). The frame rates are the
# measure's (each replayed frame drawn alone), not those of the played flight. The runner (tools/runner)
# writes the data, one block per program ("frame|summary DIFFERING FPS" lines), and calls it with:
#   data, out, heading  the data, the picture, the title
#   n; p1..pn           the programs' labels, in the order of the blocks
set terminal pngcairo size 1000,700 font "Liberation Sans,11" noenhanced
set output out
set title (exists("heading") ? heading : "Frame rate against image error")
set grid
set key outside below
set xlabel "pixels differing from full detail (% of the window, per sampled frame)"
set ylabel "the measure's frames per second (each sampled frame drawn alone, not the flight's FPS)"
set xrange [0:*]
set yrange [0:*]
label(i) = value(sprintf("p%d", i))
plot for [i=1:n] data index (i - 1) using (strcol(1) eq "frame" ? $2 : NaN):3 with points pt 7 ps 0.6 lc i title label(i), \
     for [i=1:n] data index (i - 1) using (strcol(1) eq "summary" ? $2 : NaN):3 with points pt 5 ps 2.2 lc i title label(i) . ": 99th percentile, the measure's FPS"
