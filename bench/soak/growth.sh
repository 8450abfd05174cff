#!/usr/bin/env bash
# growth.sh SAMPLES [TRIM]: the growth of a soak's memory after its first minute, from the table
# bench/soak/run.sh writes. RSS and anonymous memory move in steps and are compared as the
# first sample at or after 60 s against the last one (and the largest after 60 s). The live
# heap swings by tens of MB from frame to frame (the GL driver's per-frame blocks), so its
# growth is the median of the last five minutes against the median of the five minutes
# after the first one. The allocator's holding (sys_kb) is compared like RSS. TRIM, when
# given, is run.sh's line of anonymous memory before and after the allocator gave its free
# memory back at the end; what the trim returns was free heap kept, not live memory.
set -euo pipefail
samples=${1:?usage: growth.sh SAMPLES [TRIM]}
trim=${2:-}
median() { sort -n | awk '{v[NR] = $1} END {if (NR == 0) print "-"; else print v[int((NR + 1) / 2)]}'; }
last=$(awk 'NR > 1 {t = $1} END {print t + 0}' "$samples")
if [ "$last" -lt 120 ]; then echo "shorter than two minutes: no growth figure"; exit 0; fi
read -r t0 r0 a0 < <(awk 'NR > 1 && $1 >= 60 {print $1, $2, $3; exit}' "$samples")
read -r r1 a1 < <(awk 'NR > 1 {r = $2; a = $3} END {print r, a}' "$samples")
rmax=$(awk 'NR > 1 && $1 >= 60 && $2 > m {m = $2} END {print m}' "$samples")
early_end=$(( last - 300 < 360 ? (last + 60) / 2 : 360 ))
late_start=$(( last - 300 > early_end ? last - 300 : early_end ))
read -r s0 s1 < <(awk 'NR > 1 && $5 != "-" && $1 >= 60 && f == "" {f = $5} NR > 1 && $5 != "-" {l = $5}
  END {print (f == "" ? "-" : f), (l == "" ? "-" : l)}' "$samples")
h0=$(awk -v a=60 -v b="$early_end" 'NR > 1 && $1 >= a && $1 < b && $4 != "-" {print $4}' "$samples" | median)
h1=$(awk -v a="$late_start" 'NR > 1 && $1 >= a && $4 != "-" {print $4}' "$samples" | median)
echo "soak of $last s, growth after the first minute:"
echo "  rss:  $r0 kB at $t0 s -> $r1 kB at $last s ($((r1 - r0)) kB); largest after 60 s $rmax kB"
echo "  anon: $a0 kB at $t0 s -> $a1 kB at $last s ($((a1 - a0)) kB)"
echo "  heap: median $h0 kB over 60..$early_end s -> median $h1 kB over $late_start..$last s ($((h1 - h0)) kB)"
if [ "$s0" != "-" ] && [ "$s1" != "-" ]; then
  echo "  allocator holding: $s0 kB -> $s1 kB ($((s1 - s0)) kB)"
fi
if [ -n "$trim" ] && [ -s "$trim" ]; then
  read -r _ tb _ ta _ th _ ts <"$trim"
  echo "  at the end: anon $tb kB, after malloc_trim $ta kB ($((ta - tb)) kB); heap in use $th kB of $ts kB held"
fi
