#!/bin/sh
# make_seed.sh PREFIX OUT: joins PREFIX{vb,dlod,ds}.txt into one fuzz input.
set -e
{ cat "$1vb.txt"; printf '\n----8<----\n'; cat "$1dlod.txt"; printf '\n----8<----\n'; cat "$1ds.txt"; } > "$2"
