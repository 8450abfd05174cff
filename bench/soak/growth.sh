#!/usr/bin/env bash
# growth.sh SAMPLES [TRIM]: the growth of a soak's memory after its first minute, from the table
# bench/soak/run.sh writes. RSS and anonymous memory move in steps and are compared as the
# first sample at or after 60 s against the last one (and the largest after 60 s). The live
# heap swings by tens of MB from frame to frame (the GL driver's per-frame blocks) and
# with the place in the flight, so it is compared play by play: the lowest and the highest
# sample of each complete play, averaged over plays 2 to 4 against the last three complete
# plays (the last play is cut by the end of the soak). The allocator's holding (sys_kb) is
# compared like RSS. TRIM, when given, is run.sh's line of anonymous memory before and after
# the allocator gave its free memory back at the end; what the trim returns was free heap
# kept, not live memory.
set -euo pipefail
samples=${1:?usage: growth.sh SAMPLES [TRIM]}
trim=${2:-}
last=$(awk 'NR > 1 {t = $1} END {print t + 0}' "$samples")
if [ "$last" -lt 120 ]; then echo "shorter than two minutes: no growth figure"; exit 0; fi
read -r t0 r0 a0 < <(awk 'NR > 1 && $1 >= 60 {print $1, $2, $3; exit}' "$samples")
read -r r1 a1 < <(awk 'NR > 1 {r = $2; a = $3} END {print r, a}' "$samples")
rmax=$(awk 'NR > 1 && $1 >= 60 && $2 > m {m = $2} END {print m}' "$samples")
read -r s0 s1 < <(awk 'NR > 1 && $5 != "-" && $1 >= 60 && f == "" {f = $5} NR > 1 && $5 != "-" {l = $5}
  END {print (f == "" ? "-" : f), (l == "" ? "-" : l)}' "$samples")
# Per complete play: "play lowest highest".
plays=$(awk 'NR > 1 && $4 != "-" {p = $7; if (!(p in lo) || $4 < lo[p]) lo[p] = $4; if ($4 > hi[p]) hi[p] = $4; if (p > last) last = p}
  END {for (p = 1; p < last; ++p) if (p in lo) print p, lo[p], hi[p]}' "$samples")
mean_of() { awk -v c="$1" '{s += $c; n++} END {if (n) printf "%d", s / n; else print "-"}'; }
early=$(echo "$plays" | awk '$1 >= 2 && $1 <= 4')
late=$(echo "$plays" | awk '$1 > 4' | tail -n 3)
echo "soak of $last s, growth after the first minute:"
echo "  rss:  $r0 kB at $t0 s -> $r1 kB at $last s ($((r1 - r0)) kB); largest after 60 s $rmax kB"
echo "  anon: $a0 kB at $t0 s -> $a1 kB at $last s ($((a1 - a0)) kB)"
if [ -n "$early" ] && [ -n "$late" ]; then
  l0=$(echo "$early" | mean_of 2); l1=$(echo "$late" | mean_of 2)
  m0=$(echo "$early" | mean_of 3); m1=$(echo "$late" | mean_of 3)
  echo "  heap per play: lowest $l0 kB, highest $m0 kB (plays 2-4) -> lowest $l1 kB, highest $m1 kB" \
    "(plays $(echo "$late" | head -1 | cut -d' ' -f1)-$(echo "$late" | tail -1 | cut -d' ' -f1)): $((l1 - l0)) kB, $((m1 - m0)) kB"
else
  echo "  heap per play: fewer than five complete plays, no comparison"
fi
if [ "$s0" != "-" ] && [ "$s1" != "-" ]; then
  echo "  allocator holding: $s0 kB -> $s1 kB ($((s1 - s0)) kB)"
fi
if [ -n "$trim" ] && [ -s "$trim" ]; then
  read -r _ tb _ ta _ th _ ts <"$trim"
  echo "  at the end: anon $tb kB, after malloc_trim $ta kB ($((ta - tb)) kB); heap in use $th kB of $ts kB held"
fi
