#!/usr/bin/env bash
# The benchmark run in one command: installs missing Debian packages, builds, makes the model
# files and the default flight, then plays the flight unattended in swpm_demo, dlod_demo and
# swpm_demo on the full-detail model ("full detail"), each in a fresh folder
# build/runs/<UTC time>/<program>/, and writes results.csv, summary.json and results.png
# beside them; build/runs/latest points to the newest run.
#
#   bash scripts/run.sh                    the default run
#   bash scripts/run.sh --models DIR       a model folder of your own (demo.txt, full/ inside)
#   bash scripts/run.sh --mesh FILE        prepare FILE (OBJ, OFF, PLY, STL) as such a folder and run it
#   bash scripts/run.sh --demo FILE        play FILE instead, e.g. a flight you recorded
#   bash scripts/run.sh --only swpm,full   some of the rows: swpm, dlod, full
#   bash scripts/run.sh --open swpm|dlod   fly one program yourself in build/fly/ (R records)
#   bash scripts/run.sh --build DIR --no-build --out DIR   another build folder, as it is; runs elsewhere
#   bash scripts/run.sh --no-figures       leave out the renderer's limit and the popping figure
#   bash scripts/run.sh --stride N         the popping figure on every Nth frame step (default 10)
#
# After playing, the swpm_demo and dlod_demo rows also measure the renderer's limit for the
# triangles they drew at six points spread over the flight (limit.txt) and what level switching alone
# changes on screen, with geomorphing on and off (popping.txt); the summary shows both.
#
# Without a DISPLAY the run uses a private Xvfb and stops it afterwards. LOD_RUN_MARGIN sets
# how many seconds past its demo's end a program may run before it is stopped.
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LOD_ROOT/scripts/deps.sh"
. "$LOD_ROOT/scripts/xvfb.sh"
. "$LOD_ROOT/scripts/runner/runner.sh"

lod_fail() {
    echo "run.sh: $*" >&2
    exit 1
}

dir="$LOD_ROOT/build"
models="" demo="" mesh="" only="swpm,dlod,full" open="" build=1 runs="" figures=1 stride=10
while [ $# -gt 0 ]; do
    case "$1" in
    --models) models=${2:?--models needs a folder}; shift 2 ;;
    --mesh) mesh=${2:?--mesh needs a mesh file}; shift 2 ;;
    --demo) demo=${2:?--demo needs a file}; shift 2 ;;
    --only) only=${2:?--only needs a list such as swpm,full}; shift 2 ;;
    --open) open=${2:?--open needs swpm or dlod}; shift 2 ;;
    --build) dir=${2:?--build needs a folder}; shift 2 ;;
    --no-build) build=0; shift ;;
    --out) runs=${2:?--out needs a folder}; shift 2 ;;
    --no-figures) figures=0; shift ;;
    --stride) stride=${2:?--stride needs a number}; shift 2 ;;
    -h | --help) sed -n '2,23p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) lod_fail "unknown argument \"$1\" (see --help)" ;;
    esac
done

case "$stride" in '' | *[!0-9]* | 0) lod_fail "--stride takes a whole number above 0 (got \"$stride\")" ;; esac

if [ $build -eq 1 ]; then
    lod_ensure_packages || lod_fail "missing Debian packages (see above)"
    lod_configure_build "$dir" || lod_fail "the build failed (see above)"
fi
[ -d "$dir" ] || lod_fail "no build folder $dir"
dir=$(cd "$dir" && pwd)
runs=${runs:-$dir/runs}
lodprep="$dir/tools/lodprep" lodflight="$dir/tools/flight/lodflight" lodsummary="$dir/tools/summary/lodsummary"
for tool in "$lodflight" "$lodsummary"; do
    [ -x "$tool" ] || lod_fail "the build folder $dir has no $(basename "$tool") (build it first)"
done

abs() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }

if [ -n "$mesh" ]; then
    [ -r "$mesh" ] || lod_fail "cannot read the mesh $mesh"
    name=$(basename "$mesh"); models="$dir/models-${name%.*}"
    mkdir -p "$models/full"
    echo "Preparing $mesh in $models"
    "$lodprep" --out "$models" "$mesh" || lod_fail "lodprep could not prepare $mesh"
    "$lodprep" --full-detail --out "$models/full" "$mesh" || lod_fail "lodprep could not prepare $mesh at full detail"
    "$lodflight" --out "$models" || lod_fail "lodflight could not write the flight to $models"
fi
models=${models:-$dir/models}
[ -d "$models" ] || lod_fail "no model folder $models"
models=$(cd "$models" && pwd)
demo=${demo:-$models/demo.txt}

# Flying by hand: one program in build/fly/, where R records demo.txt and P plays it.
if [ -n "$open" ]; then
    case "$open" in swpm) prog=swpm_demo ;; dlod) prog=dlod_demo ;; *) lod_fail "--open takes swpm or dlod" ;; esac
    [ -n "${DISPLAY:-}" ] || lod_fail "--open needs a display to fly on (DISPLAY is not set)"
    fly="$dir/fly"
    mkdir -p "$fly"
    cp "$models"/t72*_*.txt "$fly"/
    [ -e "$fly/demo.txt" ] || cp "$demo" "$fly/demo.txt"
    [ -e "$models/intro.tga" ] && cp "$models/intro.tga" "$fly"/
    echo "Starting $prog in $fly. R starts and stops a recording to $fly/demo.txt, P plays demo.txt."
    echo "Afterwards: bash scripts/run.sh --demo $fly/demo.txt"
    cd "$fly" && exec "$dir/programs/$prog"
fi

# The rows: label, folder name, program, model folder, model files.
rows=()
for r in ${only//,/ }; do
    case "$r" in
    swpm) rows+=("swpm_demo|swpm_demo|swpm_demo|$models|t72_vb.txt t72_s.txt t72_e.txt") ;;
    dlod) rows+=("dlod_demo|dlod_demo|dlod_demo|$models|t72d_vb.txt t72d_dlod.txt t72d_ds.txt") ;;
    full) rows+=("full detail|full_detail|swpm_demo|$models/full|t72_vb.txt t72_s.txt t72_e.txt") ;;
    *) lod_fail "--only takes swpm, dlod and full (got \"$r\")" ;;
    esac
done
[ ${#rows[@]} -gt 0 ] || lod_fail "--only names no row"

# Bad input ends the command before anything runs.
for row in "${rows[@]}"; do
    IFS='|' read -r label _ prog from files <<<"$row"
    for f in $files; do
        [ -r "$from/$f" ] || lod_fail "$label: the model folder $from has no $f (see README: a mesh of your own)"
    done
    [ -x "$dir/programs/$prog" ] || lod_fail "$label: the build folder $dir has no programs/$prog"
done
[ -r "$demo" ] || lod_fail "no demo: $demo does not exist ($lodflight --out DIR writes the default flight)"
demo=$(abs "$demo")
check=$("$lodflight" --check "$demo" 2>&1) || lod_fail "broken demo: ${check#lodflight: }"
intros=$(sed -n 's/.* intros=//p' <<<"$check")
case "$check" in
*closes=0*) echo "note: the demo does not close the program; each row plays a copy that does, after its last line" ;;
esac
for name in ${intros//,/ }; do
    case "$name" in */*) continue ;; esac # a path of the demo's own is used as it stands
    [ -r "$(dirname "$demo")/$name" ] ||
        echo "note: no intro picture $name beside the demo; the programs show their notice instead"
done

trap 'lod_stop_program; lod_stop_xvfb' EXIT
trap 'exit 130' INT TERM
if [ -n "${DISPLAY:-}" ]; then
    xdpyinfo >/dev/null 2>&1 || lod_fail "cannot open the display $DISPLAY"
    echo "Running on the display $DISPLAY: leave the windows alone while they play."
else
    lod_start_xvfb || lod_fail "no X server: DISPLAY is not set and a private Xvfb did not start"
fi

mkdir -p "$runs" || lod_fail "cannot make the folder $runs"
stamp=$(date -u +%Y%m%dT%H%M%SZ) run="$runs/$stamp"
while [ -e "$run" ]; do sleep 1; stamp=$(date -u +%Y%m%dT%H%M%SZ) run="$runs/$stamp"; done
mkdir -p "$run"
ln -sfn "$stamp" "$runs/latest"
echo "Run $stamp: $demo on $models"

failed=() args=() labels=()
for row in "${rows[@]}"; do
    IFS='|' read -r label folder prog from files <<<"$row"
    out="$run/$folder"
    mkdir -p "$out"
    for f in $files; do cp "$from/$f" "$out/"; done
    info=$("$lodflight" --for-run "$demo" "$out/demo.txt" 2>&1) || lod_fail "$label: ${info#lodflight: }"
    for name in ${intros//,/ }; do
        case "$name" in */*) continue ;; esac
        if [ -r "$(dirname "$demo")/$name" ]; then cp "$(dirname "$demo")/$name" "$out/"; fi
    done
    endMs=$(sed -n 's/^end_ms=\([0-9]*\).*/\1/p' <<<"$info")
    echo "$label: playing $((endMs / 1000)) s in $out"
    if ! lod_run_program "$label" "$dir/programs/$prog" "$out" "$endMs"; then
        failed+=("$label $(cat "$out/status.txt")")
        echo "  $label: $(cat "$out/status.txt")"
    fi
    args+=("$label=$out") labels+=("$label")
done

# The renderer's limit and the popping figure of the two programs, in their row folders.
if [ $figures -eq 1 ]; then
    for row in "${rows[@]}"; do
        IFS='|' read -r label folder prog _ _ <<<"$row"
        [ "$label" = "$prog" ] || continue # full detail: one level only, nothing to compare
        short=${prog%_demo} out="$run/$folder" perf="$dir/bench/perf"
        if [ ! -x "$perf/${short}_limit" ] || [ ! -x "$perf/${short}_popping" ]; then
            echo "note: $label: no $perf/${short}_limit or ${short}_popping in the build, so no limit or popping figure"
            continue
        fi
        echo "$label: the renderer's limit and the popping figure"
        (cd "$out" && "$perf/${short}_limit" demo.txt >limit.txt 2>limit.log) ||
            failed+=("$label limit figure (see $out/limit.log)")
        : >"$out/popping.txt"
        for g in on off; do
            (cd "$out" && "$perf/${short}_popping" demo.txt "$g" "$stride" >>popping.txt 2>>popping.log) ||
                failed+=("$label popping figure, geomorphing $g (see $out/popping.log)")
        done
    done
fi

set +e
"$lodsummary" --out "$run" "${args[@]}" >"$run/summary.txt"
summaryStatus=$?
plot="csv='$run/results.csv'; out='$run/results.png'; heading='Benchmark run $stamp'; n=${#labels[@]}"
for i in "${!labels[@]}"; do plot="$plot; p$((i + 1))='${labels[$i]}'"; done
if [ "$(wc -l <"$run/results.csv" 2>/dev/null || echo 0)" -gt 1 ]; then
    gnuplot -e "$plot" "$LOD_ROOT/scripts/runner/plot.gp" 2>"$run/plot.log" || failed+=("the plot (see $run/plot.log)")
else
    echo "No results lines, so no plot." >"$run/plot.log"
fi
set -e
[ $summaryStatus -eq 0 ] || failed+=("the summary (lodsummary exit status $summaryStatus)")

echo
echo "Results in $run ($runs/latest):"
echo "  results.csv, summary.json, results.png; each program's results.txt and report.txt in its folder"
echo
cat "$run/summary.txt"
if [ ${#failed[@]} -gt 0 ]; then
    msg=$(printf '%s; ' "${failed[@]}")
    lod_fail "failed: ${msg%; } (results so far are in $run)"
fi
