#!/bin/sh
# make_seed.sh PREFIX OUT: joins PREFIX{vb,s,e}.txt into one fuzz input.
set -e
{ cat "$1vb.txt"; printf '\n----8<----\n'; cat "$1s.txt"; printf '\n----8<----\n'; cat "$1e.txt"; } > "$2"
