#!/usr/bin/env bash
# run-wine.sh: runs a Windows x86_64 program under wine64 in a throwaway prefix.
#
#   tools/run-wine.sh [--prefix DIR] [--display] PROGRAM.exe [ARGS...]
#   tools/run-wine.sh [--prefix DIR] [--display] --init
#
# --prefix DIR   the WINEPREFIX (default: $NEVIK_WINEPREFIX, else build/wineprefix in the tree).
#                Created and initialised with `wineboot -i` on first use, under a lock so that
#                parallel ctest runs share one initialisation; delete the folder to start afresh.
#                What wineboot printed is kept in DIR.init.log and shown if the prefix fails.
# --display      give the program an X display: Xvfb through xvfb-run when DISPLAY is unset.
# --init         only make the prefix ready (and its services running), then exit 0. The test
#                command does this for each prefix before ctest starts, so that no prefix is
#                first created while other wine programs start beside it.
#
# WINEDEBUG=-all keeps wine's own diagnostics out of the program's output; Mono and Gecko are
# disabled so that no installer dialog appears. The exit code is the program's.
# The build's CMAKE_CROSSCOMPILING_EMULATOR points here, so ctest runs every Windows test this way.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="${NEVIK_WINEPREFIX:-$root/build/wineprefix}"
display=0
init_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix="$2"; shift 2 ;;
    --display) display=1; shift ;;
    --init) init_only=1; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
# wine takes only an absolute WINEPREFIX.
case "$prefix" in
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac
if [ $# -eq 0 ] && [ "$init_only" = 0 ]; then
  echo "usage: run-wine.sh [--prefix DIR] [--display] PROGRAM.exe [ARGS...] | --init" >&2
  exit 2
fi

wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ]; then
  echo "run-wine.sh: wine64 is not installed (tools/setup-debian.sh installs it)" >&2
  exit 127
fi

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wineserver="$(dirname "$wine")/wineserver"

# True when the wine services (started with the server) run for this prefix.
services_running() {
  local pid
  for pid in $(pgrep -f 'system32.services\.exe' || true); do
    if tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then
      return 0
    fi
  done
  return 1
}

# Under one lock (parallel ctest): create the prefix once, and start the server and its services
# from a process whose standard streams are /dev/null. The services outlive the program that
# starts them and keep its streams open; started by the program itself they would hold the
# caller's pipes (ctest, execute_process) until the server exits. The server stays 30 s after its
# last client, so a run of many short programs starts it once.
# A program that needs a display runs, with the prefix's server and services, inside one X server:
# the wine desktop belongs to the display its services were started on.
if [ "$display" = 1 ] && [ -z "${DISPLAY:-}" ]; then
  [ "$init_only" = 1 ] && set -- --init "$@"
  exec xvfb-run -a bash "${BASH_SOURCE[0]}" --prefix "$prefix" --display "$@"
fi

# Creates the prefix. A first start has been seen to fail at once in CI, on a busy machine with
# another prefix being created beside it, so a prefix that did not come up is removed and created
# once more; the log keeps both attempts. Only a folder this call created is ever removed: one
# that was there before (not a prefix, or a broken one) is left as it is, and the run fails.
create_prefix() {
  local attempt=1
  local existed=0
  [ -e "$prefix" ] && existed=1
  : >"$prefix.init.log"
  while :; do
    echo "== wineboot -i, attempt $attempt" >>"$prefix.init.log"
    WINEDEBUG=fixme-all "$wine" wineboot -i </dev/null >>"$prefix.init.log" 2>&1 \
      || echo "wineboot -i: exit $?" >>"$prefix.init.log"
    "$wineserver" -w </dev/null >/dev/null 2>&1 || true
    [ -f "$prefix/system.reg" ] && return 0
    [ "$attempt" = 1 ] && [ "$existed" = 0 ] || return 0
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$prefix"
    sleep 2
    attempt=2
  done
}

mkdir -p "$(dirname "$prefix")"
if [ ! -f "$prefix/system.reg" ] || ! services_running || [ "$display" = 1 ]; then
  (
    flock 9
    [ -f "$prefix/system.reg" ] || create_prefix
    if [ "$display" = 1 ]; then
      # Services left from an earlier X server (or from none) cannot create windows on this one.
      "$wineserver" -k </dev/null >/dev/null 2>&1 || true
      "$wineserver" -w </dev/null >/dev/null 2>&1 || true
    fi
    if [ -f "$prefix/system.reg" ] && ! services_running; then
      "$wineserver" -p30 </dev/null >/dev/null 2>&1 || true
      "$wine" wineboot </dev/null >/dev/null 2>&1 || true
    fi
  ) 9>"$prefix.lock"
  if [ ! -f "$prefix/system.reg" ]; then
    echo "run-wine.sh: could not initialise the wine prefix $prefix" >&2
    [ -f "$prefix.init.log" ] && sed 's/^/  /' "$prefix.init.log" >&2
    exit 127
  fi
fi

[ "$init_only" = 1 ] && exit 0
exec "$wine" "$@"
