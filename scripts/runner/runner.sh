#!/usr/bin/env bash
# Sourced by scripts/run.sh: plays a demo in one program, unattended, the way a user would.
#
# lod_run_program LABEL PROGRAM FOLDER DEMO_COPY_END_MS
#   FOLDER already holds the model files and demo.txt. Starts PROGRAM there (standard output
#   to report.txt, standard error to stderr.txt), finds its top-level window by the process
#   id, gives it the keyboard focus and types P (Play), shows progress while the demo plays,
#   and stops the program if it has not ended LOD_RUN_MARGIN seconds (default: half the
#   demo, at least 30) after the demo should have. Writes one line to FOLDER/status.txt:
#   "ok", or what went wrong. Returns 0 only for "ok".
# Needs DISPLAY, xdotool and xwininfo. Ends only the process it started.

LOD_RUN_PID=""

# Stops the program this runner started, if it still runs (used on timeout and on Ctrl-C).
lod_stop_program() {
    local pid=$LOD_RUN_PID waited=0
    [ -n "$pid" ] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null
        while kill -0 "$pid" 2>/dev/null && [ $waited -lt 50 ]; do sleep 0.1; waited=$((waited + 1)); done
        kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    LOD_RUN_PID=""
}

# Prints the id of PID's mapped top-level window (a child of the root window), if it has one.
lod_top_window_of() {
    local pid=$1 root w parent
    root=$(xwininfo -root 2>/dev/null | sed -n 's/^xwininfo: Window id: \(0x[0-9a-fA-F]*\).*/\1/p')
    [ -n "$root" ] || return 1
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
        parent=$(xwininfo -id "$w" -children 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-fA-F]*\).*/\1/p')
        [ -n "$parent" ] && [ $((parent)) -eq $((root)) ] || continue
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
        echo "$w"
        return 0
    done
    return 1
}

# How a finished program's wait status reads.
lod_exit_text() {
    local code=$1
    if [ "$code" -eq 0 ]; then echo "ok"
    elif [ "$code" -gt 128 ]; then echo "crashed (signal $((code - 128)))"
    else echo "exited with status $code"
    fi
}

# Shows "LABEL: T s of N s" in place on a terminal, every 10 s as a line otherwise.
lod_progress() {
    local label=$1 played=$2 total=$3
    if [ -t 1 ]; then
        printf '\r  %s: %3d s of %d s played ' "$label" "$played" "$total"
    elif [ $((played % 10)) -eq 0 ]; then
        printf '  %s: %d s of %d s played\n' "$label" "$played" "$total"
    fi
}

lod_run_program() {
    local label=$1 program=$2 folder=$3 endMs=$4
    local total=$(((endMs + 999) / 1000))
    local margin=${LOD_RUN_MARGIN:-$((total / 2 > 30 ? total / 2 : 30))}
    local status="" win="" start now played code said
    : >"$folder/status.txt"
    (cd "$folder" && exec "$program" >report.txt 2>stderr.txt) &
    LOD_RUN_PID=$!

    # Its window: the program maps it once its start-up is done.
    for _ in $(seq 1 300); do
        kill -0 "$LOD_RUN_PID" 2>/dev/null || break
        win=$(lod_top_window_of "$LOD_RUN_PID") && break
        sleep 0.1
    done
    if [ -z "$win" ]; then
        if kill -0 "$LOD_RUN_PID" 2>/dev/null; then
            status="showed no window within 30 s (stopped)"
            lod_stop_program
        else
            wait "$LOD_RUN_PID"; code=$?
            LOD_RUN_PID=""
            said=$(head -c 300 "$folder/report.txt" | tr -d '\r' | head -n 1)
            status="$(lod_exit_text "$code") before showing its window${said:+: $said}"
        fi
        echo "$status" >"$folder/status.txt"
        return 1
    fi

    # Play, as a user gives it: focus the top-level window (the toolkit hands the keys to
    # the render area) and type P.
    xdotool windowfocus "$win" 2>/dev/null
    sleep 0.2
    xdotool key p
    start=$(date +%s)
    while kill -0 "$LOD_RUN_PID" 2>/dev/null; do
        now=$(date +%s)
        played=$((now - start))
        lod_progress "$label" "$played" "$total"
        if [ "$played" -gt $((total + margin)) ]; then
            status="did not end: stopped ${margin} s after its demo should have ($total s)"
            [ -e "$folder/results.txt" ] || status="playback did not start: no results.txt $played s after the Play key (stopped)"
            break
        fi
        # The first results line comes a second after the intro: none by now, no playback.
        if [ "$played" -ge 45 ] && [ ! -e "$folder/results.txt" ]; then
            status="playback did not start: no results.txt $played s after the Play key (stopped)"
            break
        fi
        sleep 1
    done
    [ -t 1 ] && printf '\n'
    if [ -n "$status" ]; then
        lod_stop_program
    else
        wait "$LOD_RUN_PID"; code=$?
        LOD_RUN_PID=""
        status=$(lod_exit_text "$code")
        if [ "$status" = "ok" ] && [ ! -s "$folder/results.txt" ]; then
            status="ended without writing results (did the playback start?)"
        fi
    fi
    echo "$status" >"$folder/status.txt"
    [ "$status" = "ok" ]
}
