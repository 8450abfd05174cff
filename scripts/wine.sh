#!/usr/bin/env bash
# Sourced: a Wine prefix of the project's own, for running the Windows build here.
#   lod_wine_prefix DIR  makes DIR a 64-bit Wine prefix once (wineboot, 6 to 11 s) and exports
#                        WINEPREFIX, WINEARCH, WINEDEBUG=-all and WINESERVER for it. Its X11
#                        driver leaves the windows unmanaged (Managed=N: with no window
#                        manager, every program's exit would otherwise wait about 2 s for one)
#                        and a program that crashes ends without the crash dialog.
#   lod_wine_start       keeps that prefix's wineserver (and its services) running until
#                        lod_wine_stop, so that a program's start does not pay for them every time.
#   lod_wine_stop        stops exactly that server and waits for it to be gone.
# LOD_WINE is the loader (wine64) the programs run with. Needs DISPLAY for the programs,
# not for the prefix.

LOD_WINE=/usr/lib/wine/wine64
LOD_WINESERVER=/usr/lib/wine/wineserver64

lod_wine_prefix() {
  local dir
  dir=$(mkdir -p "$1" && cd "$1" && pwd) || { echo "ERROR: cannot make the Wine prefix $1" >&2; return 1; }
  export WINEPREFIX=$dir WINEARCH=win64 WINEDEBUG=-all WINESERVER=$LOD_WINESERVER
  # A prefix is made completely or made again: the stamp is written last.
  [ -f "$dir/.lod-prefix-ready" ] && return 0
  echo "Making the Wine prefix $dir"
  # No Mono or Gecko: nothing here needs them, and their installers would try the network.
  WINEDLLOVERRIDES="mscoree,mshtml=" "$LOD_WINE" wineboot --init >/dev/null 2>&1 &&
    "$LOD_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 &&
    "$LOD_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 &&
    "$LOD_WINESERVER" -w || { echo "ERROR: wineboot failed in $dir" >&2; return 1; }
  : >"$dir/.lod-prefix-ready"
}

lod_wine_start() {
  "$LOD_WINESERVER" -p || { echo "ERROR: the wineserver of $WINEPREFIX did not start" >&2; return 1; }
  # The prefix's services start with the first program and live as long as the server. Started
  # here, with no output: started by a test, they would keep the test's output pipe open and
  # the test runner would wait for them to the end.
  "$LOD_WINE" wineboot </dev/null >/dev/null 2>&1 ||
    { echo "ERROR: the services of $WINEPREFIX did not start" >&2; return 1; }
}

lod_wine_stop() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  "$LOD_WINESERVER" -k 2>/dev/null
  "$LOD_WINESERVER" -w 2>/dev/null
  return 0
}
