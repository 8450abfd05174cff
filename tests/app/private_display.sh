#!/usr/bin/env bash
# Runs a test program on a private Xvfb of its own, so that no other test's windows, pointer
# or keys reach its windows while it runs (the suite's tests otherwise share one display).
#   private_display.sh SOURCE_DIR PROGRAM [ARGS...]
set -u
. "$1/scripts/xvfb.sh"
shift
lod_start_xvfb >/dev/null || exit 1
"$@"
status=$?
lod_stop_xvfb
exit $status
