#!/usr/bin/env bash
# wine-screen.sh: the X screen while a Windows program shows an editor under wine64 and Xvfb, as a
# user of the plug-in under Wine would see it (not a buffer the program reads back itself).
#
#   wine-screen.sh [--after S] OUT_PNG [screen_check.py options...] -- PROGRAM [ARGS...]
#
# Starts PROGRAM (a Windows program through tools/run-wine.sh --display ...) in an X server of
# its own (xvfb-run, 1280 x 1024 at 24 bits, unless DISPLAY is set), waits for the line
# "child-on-screen: X Y W H" it prints once its editor is open, lets S seconds of frames pass
# (default 0.5; longer to see the editor after PROGRAM's input), dumps the whole screen with
# `xwd -root` and waits for PROGRAM to end. Prints PROGRAM's output, then what
# tests/neviklib/screen_check.py finds in the editor's rectangle of the dump (its picture goes to
# OUT_PNG). The exit code is PROGRAM's, or 1 when no dump could be taken or read.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "${BASH_SOURCE[0]}" "$@"
fi
after=0.5
if [ "${1:-}" = --after ]; then after=$2; shift 2; fi
png=$1
shift
check=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do check+=("$1"); shift; done
[ $# -gt 1 ] || { echo "usage: wine-screen.sh OUT_PNG [check options] -- PROGRAM [ARGS...]" >&2; exit 2; }
shift
command -v xwd >/dev/null || { echo "wine-screen.sh: xwd is not installed (tools/setup-debian.sh installs x11-apps)" >&2; exit 127; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$@" >"$work/out" 2>"$work/err" &
program=$!
# The editor's rectangle once it is open (a wine start takes up to half a minute on a busy machine),
# then the frames of the time asked for.
rect=""
for _ in $(seq 1 240); do
  rect=$(tr -d '\r' <"$work/out" | awk '$1 == "child-on-screen:" { print $2, $3, $4, $5; exit }')
  [ -n "$rect" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.25
done
dumped=0
if [ -n "$rect" ]; then
  sleep "$after"
  xwd -root -silent >"$work/screen.xwd" && dumped=1
fi
status=0
wait "$program" || status=$?
cat "$work/out"
cat "$work/err" >&2
if [ "$dumped" = 0 ]; then
  echo "wine-screen.sh: no screen dump (the program never said where its editor is)" >&2
  exit 1
fi
# shellcheck disable=SC2086  # the rectangle is four numbers
python3 "$here/screen_check.py" "$work/screen.xwd" $rect --png "$png" "${check[@]}" || exit 1
exit "$status"
