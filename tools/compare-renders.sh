#!/usr/bin/env bash
# compare-renders.sh: renders the built-in test signals through the native plug-in and through the
# Windows x86_64 plug-in under wine64, and checks that the two outputs agree within a tolerance.
# The two platforms' maths libraries may differ in the last bits of the designed coefficients, so
# the outputs are compared with a tolerance, not bit for bit.
#
#   tools/compare-renders.sh LINUX_BUILD WIN64_BUILD [TOLERANCE]     (default tolerance 1e-5)
#
# Prints the largest difference per signal; exits 1 when any exceeds the tolerance.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux=$(cd "$1" && pwd)
win=$(cd "$2" && pwd)
tolerance=${3:-1e-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for signal in impulse sine noise; do
  args=(render --signal "$signal" --length 1 --tail 2 --rate 48000 --block 512)
  "$linux/tools/nevikhost/nevikhost" "${args[@]}" "$linux/source/plugin/NevikVerb.so" "$work/linux.wav" >/dev/null
  bash "$root/tools/run-wine.sh" --prefix "$win/wineprefix" "$win/tools/nevikhost/nevikhost.exe" "${args[@]}" \
    "$win/source/plugin/NevikVerb.dll" "$work/win64.wav" >/dev/null
  python3 - "$work/linux.wav" "$work/win64.wav" "$tolerance" "$signal" <<'PY' || status=1
import array, struct, sys

def samples(path):
    data = open(path, 'rb').read()
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        if kind == b'data':
            values = array.array('f')
            values.frombytes(data[at + 8:at + 8 + size - size % 4])
            return values
        at += 8 + size + (size & 1)
    sys.exit(f'{path}: no data chunk')

a, b = samples(sys.argv[1]), samples(sys.argv[2])
tolerance, signal = float(sys.argv[3]), sys.argv[4]
if len(a) != len(b):
    sys.exit(f'{signal}: lengths differ ({len(a)} and {len(b)} samples)')
largest = max((abs(x - y) for x, y in zip(a, b)), default=0.0)
verdict = 'ok' if largest <= tolerance else 'FAIL'
print(f'{verdict}: {signal}: {len(a)} samples, largest difference {largest:.3g} (tolerance {tolerance:g})')
sys.exit(0 if largest <= tolerance else 1)
PY
done
exit $status
