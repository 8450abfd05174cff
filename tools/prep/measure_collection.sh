#!/usr/bin/env bash
# Measures lodprep on a collection of mesh files that somebody else made: of the files that
# the importer library's own viewer (`assimp info`) loads with faces, how many lodprep
# prepares, by format, how many it refuses (status 1, with the cause) and whether any
# crashes or hangs; and the time and peak memory of the largest file.
#
#   bash tools/prep/measure_collection.sh [DIR [LODPREP [OUT]]]
#
# DIR defaults to /usr/share/assimp/models (Debian's assimp-testmodels, installed by hand:
# it is no part of the build), LODPREP to build/tools/lodprep, OUT to a new temporary folder
# that keeps one line per file in files.tsv (format, status, seconds, peak KiB, bytes, file,
# what lodprep said, whether the viewer found triangles, the discrete levels written) and the
# table in table.txt ("levels": prepared with more than one level, the rest whole-mesh). Needs
# assimp-utils for `assimp info`. "files": loaded with faces of any kind; "triangles": of
# those, the files with triangles or polygons, which the share for the common formats counts.
set -u
dir=${1:-/usr/share/assimp/models}
lodprep=${2:-build/tools/lodprep}
out=${3:-$(mktemp -d /tmp/lodprep_collection.XXXXXX)}
jobs=${JOBS:-4}
command -v assimp >/dev/null || { echo "ERROR: assimp (Debian's assimp-utils) is not installed" >&2; exit 2; }
[ -x "$lodprep" ] || { echo "ERROR: no lodprep at $lodprep" >&2; exit 2; }
[ -d "$dir" ] || { echo "ERROR: no folder $dir" >&2; exit 2; }
mkdir -p "$out" || exit 2
lodprep=$(cd "$(dirname "$lodprep")" && pwd)/$(basename "$lodprep")

# one file: "format<TAB>status<TAB>seconds<TAB>peak KiB<TAB>bytes<TAB>path<TAB>message<TAB>
# triangles (1: the viewer's primitive types hold triangles or polygons, 0: only lines or
# points)<TAB>levels written", or nothing when the viewer does not load it with faces
measure() {
  local f=$1 lodprep=$2 info faces tri ext work status said stats levels
  info=$(timeout 60 assimp info "$f" 2>/dev/null </dev/null)
  faces=$(printf '%s\n' "$info" | awk '/^Faces:/ {print $2; exit}')
  [ -n "$faces" ] && [ "$faces" -gt 0 ] 2>/dev/null || return 0
  tri=0
  printf '%s\n' "$info" | grep -q '^Primitive Types:.*\(triangles\|polygons\)' && tri=1
  ext=${f##*/}
  case "$ext" in *.*) ext=$(printf '%s' "${ext##*.}" | tr 'A-Z' 'a-z') ;; *) ext="(none)" ;; esac
  work=$(mktemp -d /tmp/lodprep_collection_run.XXXXXX)
  /usr/bin/time -f '%e %M' -o "$work/time" timeout -k 5 300 "$lodprep" --out "$work/m" "$f" \
    >"$work/stdout" 2>"$work/stderr" </dev/null
  status=$?
  stats=$(tail -n 1 "$work/time" 2>/dev/null)
  case "$stats" in *' '*) ;; *) stats="- -" ;; esac
  said=$(grep -v ': warning: ' "$work/stderr" | head -n 1 | tr '\t' ' ')
  levels=$(sed -n 's/^wrote .*, \([0-9]*\) levels\{0,1\}$/\1/p' "$work/stdout" | head -n 1)
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$ext" "$status" "${stats% *}" "${stats#* }" "$(stat -c %s "$f")" \
    "$f" "$said" "$tri" "${levels:-0}"
  rm -rf "$work"
}
export -f measure

find "$dir" -type f -print0 | sort -z | xargs -0 -P "$jobs" -I{} bash -c 'measure "$1" "$2"' _ {} "$lodprep" \
  >"$out/files.tsv"

common=" obj off ply stl gltf glb dae fbx 3ds x ac blend lwo lws "
awk -F '\t' -v common="$common" '
  { n[$1]++; t[$1] += $8; if ($9 > 1) lv[$1]++; if ($9 > 1) alllv++
    if ($2 == 0) ok[$1]++; else if ($2 == 1) refused[$1]++; else bad[$1]++
    all++; allt += $8; if ($2 == 0) allok++; else if ($2 != 1) allbad++
    if (index(common, " " $1 " ") && $8 == 1) { cn++; if ($2 == 0) cok++ }
    if ($5 + 0 > big) { big = $5 + 0; bigline = $0 } }
  END {
    printf "%-8s %6s %10s %9s %7s %8s %12s\n", "format", "files", "triangles", "prepared", "levels", "refused",
      "crash/hang"
    for (e in n) printf "%-8s %6d %10d %9d %7d %8d %12d\n", e, n[e], t[e], ok[e], lv[e], refused[e], bad[e] | "sort"
    close("sort")
    printf "all      %6d %10d %9d %7d %8d %12d\n", all, allt, allok, alllv, all - allok - allbad, allbad
    printf "common formats with triangles (%s): %d of %d prepared (%.1f %%)\n", common, cok, cn,
      cn ? 100 * cok / cn : 0
    split(bigline, b, "\t")
    printf "largest: %s (%d bytes): status %s, %s s, peak %s KiB\n", b[6], b[5], b[2], b[3], b[4]
  }' "$out/files.tsv" | tee "$out/table.txt"
echo "refused and failed files with their causes: $out/files.tsv"
