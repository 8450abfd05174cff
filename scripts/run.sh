#!/usr/bin/env bash
# The benchmark run in one command: installs missing Debian packages, builds, makes the model
# files and the default flight, then plays the flight unattended in swpm_demo, dlod_demo and
# swpm_demo on the full-detail model ("full detail"), each in a fresh folder
# build/runs/<UTC time>/<row>/, measures the renderer's limit, the popping figure and the image
# error, and writes results.csv, summary.json (with the record of what ran), results.png,
# popping.png, fps_error.png and the report page report.html beside them;
# build/runs/latest points to the newest finished run. The runner itself is build/tools/runner/lodrun.
#
#   bash scripts/run.sh                    the default run
#   bash scripts/run.sh --models DIR       a model folder of your own (flight.txt, full/ inside)
#   bash scripts/run.sh --mesh FILE        prepare FILE (any format lodprep reads) as build/models-NAME and run it
#   bash scripts/run.sh --demo FILE        play FILE instead, e.g. a flight you recorded
#   bash scripts/run.sh --accept-warnings  play a demo that the demo check warns about
#   bash scripts/run.sh --only swpm,full   some of the rows: swpm (swpm_demo), dlod (dlod_demo), full (full_detail)
#   bash scripts/run.sh --curve A,B,G,E,O  play every row with this level-of-detail curve
#   bash scripts/run.sh --open swpm|dlod   fly one program yourself in build/fly/ (R records)
#   bash scripts/run.sh --build DIR --no-build --out DIR   another build folder, as it is; runs elsewhere
#   bash scripts/run.sh --no-figures       leave out the renderer's limit, the popping figure and the image error
#   bash scripts/run.sh --stride N         the popping figure on every Nth frame step (default 10)
#   bash scripts/run.sh --image-stride N   the image error on every Nth frame step (default 40)
#
# Bad options are refused before the build. Without a DISPLAY the run uses a private Xvfb and
# stops it afterwards. Ctrl-C (or SIGTERM) stops the program being played, marks the run
# "interrupted" and exits 130 (143). LOD_RUN_MARGIN sets how many seconds past its demo's end
# a program may run before it is stopped; LOD_RUN_FIGURE_JOBS how many figure tools run at once.
set -euo pipefail
LOD_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$LOD_ROOT/scripts/deps.sh"
. "$LOD_ROOT/scripts/xvfb.sh"

lod_fail() {
    echo "ERROR: $*" >&2
    exit 1
}

# Only what decides the build is read here; every other option goes to the runner as given.
dir="$LOD_ROOT/build" build=1 open=0 args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --build) dir=${2:?--build needs a folder}; shift 2 ;;
    --no-build) build=0; shift ;;
    --open) open=1; args+=("$1"); shift ;;
    -h | --help) sed -n '2,24p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) args+=("$1"); shift ;;
    esac
done
runner="$dir/tools/runner/lodrun"

# check_options: the runner refuses bad options before anything is built or played.
check_options() {
    "$runner" --check-options "${args[@]+"${args[@]}"}" || exit 2
}

if [ $build -eq 1 ]; then
    [ -x "$runner" ] && check_options
    lod_ensure_packages || lod_fail "missing Debian packages (see above)"
    mkdir -p "$dir" || lod_fail "cannot make the build folder $dir"
    # One build at a time in a folder: a second run waits for the first one's build.
    { exec 9>"$dir/.build.lock"; } 2>/dev/null ||
        lod_fail "cannot write in the build folder $dir (is it read-only? --build names another, --no-build uses it as it is)"
    if ! flock -n 9; then
        echo "Another build in $dir is running; waiting for it to end."
        flock 9
    fi
    lod_configure "$dir" || lod_fail "cmake could not configure the build in $dir (its messages are above)"
    lod_build "$dir" --target lodrun || lod_fail "the build of the runner in $dir failed (the compiler's messages are above)"
    check_options
    lod_build "$dir" || lod_fail "the build in $dir failed (the compiler's messages are above; cmake --build $dir shows them again)"
    flock -u 9
    exec 9>&-
fi
[ -x "$runner" ] || lod_fail "the build folder $dir has no tools/runner/lodrun (build it first)"
[ $build -eq 1 ] || check_options
common=(--build "$dir" --source "$LOD_ROOT")

# Flying by hand needs the user's display and nothing else.
[ $open -eq 0 ] || exec "$runner" "${common[@]}" "${args[@]}"

# The private X server may be gone already (Ctrl-C reaches its process group too): its stop
# never changes the run's exit status.
trap 'lod_stop_xvfb || true' EXIT
if [ -n "${DISPLAY:-}" ]; then
    echo "Running on the display $DISPLAY: leave the windows alone while they play."
else
    lod_start_xvfb || lod_fail "no X server: DISPLAY is not set and a private Xvfb did not start"
fi

# The runner stops the program it plays on SIGINT and SIGTERM; the signal is passed on and
# its exit status (130, 143) is the command's.
"$runner" "${common[@]}" "${args[@]+"${args[@]}"}" &
pid=$!
trap 'kill -INT $pid 2>/dev/null || true' INT
trap 'kill -TERM $pid 2>/dev/null || true' TERM
while :; do
    status=0
    wait $pid || status=$?
    kill -0 $pid 2>/dev/null || break
done
exit $status
