#!/bin/sh
# make_flight.sh SECONDS: writes to standard output a demo of a flight of that length over
# the field, as the recorder would have written it: the start camera, then forward and
# backward stretches on the arrow keys while the view sweeps (a camera value four times a
# second), geomorphing and the light offset toggled off and on once a minute, and at the
# end the Play command, which ends the playback.
set -e
awk -v seconds="${1:?usage: make_flight.sh SECONDS}" 'BEGIN {
    pi = 3.14159265
    line(0, "DATA 0 1.2064"); line(0, "DATA 1 -0.379397")
    line(0, "DATA 2 4.75433"); line(0, "DATA 3 4.91093"); line(0, "DATA 4 -0.111144")
    for (ms = 250; ms < seconds * 1000; ms += 250) {
        t = ms / 1000.0
        phase = ms % 20000
        if (phase == 250) line(ms, "KEYD 38")
        if (phase == 6000) line(ms, "KEYU 38")
        if (phase == 8000) line(ms, "KEYD 40")
        if (phase == 14000) line(ms, "KEYU 40")
        if (ms % 60000 == 30000) { line(ms, "WMSG 273 40007 0"); line(ms, "WMSG 273 40009 0") }
        if (ms % 60000 == 35000) { line(ms, "WMSG 273 40007 0"); line(ms, "WMSG 273 40009 0") }
        line(ms, sprintf("DATA 1 %g", -0.379397 + 0.5 * sin(2 * pi * t / 40)))
        line(ms, sprintf("DATA 0 %g", 1.2064 + 0.1 * sin(2 * pi * t / 30)))
    }
    line(seconds * 1000, "KEYU 38"); line(seconds * 1000, "KEYU 40")
    line(seconds * 1000, "WMSG 273 40012 0")
}
function line(ms, text) { printf "%07d %s\r\n", ms, text }'
