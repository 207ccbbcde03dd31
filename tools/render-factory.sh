#!/usr/bin/env bash
# render-factory.sh: renders every factory program of a native build through the plug-in, one WAV
# per program, and writes a list of their SHA-256 sums of the samples. Two builds are bit-identical in sound when
# their lists are the same (a refactoring that must not change the sound is checked this way).
#
#   tools/render-factory.sh BUILD_DIR OUT_DIR      (BUILD_DIR: a native build with NevikVerb and
#                                                   nevikhost built; writes OUT_DIR/sums.txt)
# Each program gets an impulse followed by noise (1 s) and a two-second tail, 48 kHz, 512 blocks.
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
host="$build/tools/nevikhost/nevikhost"
plugin="$build/source/plugin/NevikVerb.so"
programs=$( (find "$build/factory-presets" "$build/generated/factory" -name "*.fxp") | LC_ALL=C sort)
[ -n "$programs" ] || { echo "no factory program files in $build" >&2; exit 1; }
: >"$out/sums.txt"
while IFS= read -r program; do
  name=$(basename "$(dirname "$program")")__$(basename "$program" .fxp)
  name=${name// /_}
  for signal in impulse noise; do
    "$host" render --program "$program" --signal "$signal" --length 1 --tail 2 --rate 48000 --block 512 \
      "$plugin" "$out/$name.$signal.wav" >/dev/null
    # The sum covers the samples only: the file's header carries a time stamp.
    python3 - "$out/$name.$signal.wav" >>"$out/sums.txt" <<'PY'
import hashlib, os, struct, sys
data = open(sys.argv[1], 'rb').read()
at = 12
while at + 8 <= len(data):
    kind, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
    if kind == b'data':
        print(hashlib.sha256(data[at + 8:at + 8 + size]).hexdigest(), os.path.basename(sys.argv[1]))
        break
    at += 8 + size + (size & 1)
else:
    sys.exit(f'{sys.argv[1]}: no data chunk')
PY
  done
done <<<"$programs"
echo "$(wc -l <"$out/sums.txt") renders in $out/sums.txt"
