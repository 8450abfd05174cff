#!/usr/bin/env bash
# Sourced: lod_start_xvfb starts a private Xvfb on a free display number and exports DISPLAY;
# lod_stop_xvfb stops exactly that server. Nothing else on the machine is touched.

LOD_XVFB_PID=""

lod_start_xvfb() {
  local fifo
  fifo=$(mktemp -u /tmp/lod-xvfb.XXXXXX)
  mkfifo "$fifo" || return 1
  # -displayfd lets the server pick a free display number and tell us which one.
  # -noreset: the server would otherwise reset whenever its last client leaves, and a
  # client connecting during that reset is turned away.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  LOD_XVFB_PID=$!
  local num
  if ! read -r -t 20 num <"$fifo"; then
    rm -f "$fifo"; echo "Xvfb did not start" >&2; kill "$LOD_XVFB_PID" 2>/dev/null; return 1
  fi
  rm -f "$fifo"
  export DISPLAY=":$num"
  echo "Xvfb on $DISPLAY (pid $LOD_XVFB_PID)"
}

lod_stop_xvfb() {
  if [ -n "$LOD_XVFB_PID" ]; then
    kill "$LOD_XVFB_PID" 2>/dev/null
    wait "$LOD_XVFB_PID" 2>/dev/null
    LOD_XVFB_PID=""
  fi
}
