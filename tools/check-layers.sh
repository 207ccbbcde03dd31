#!/usr/bin/env bash
# check-layers.sh: checks that includes point down the layers only.
#
#   base                          the bottom: includes no other folder of ours
#   vfs, program                  base (program also vfs)
#   engine, library               base, vfs, program
#   neviklib                      base, vfs (the UI library needs nothing of the plug-in)
#   editor                        every layer but plugin
#   plugin                        everything: the host adapter is the top
#   tools, bench, tests           of plugin/ only the VST declarations (plugin/vst_abi.h), except
#                                 the adapter's own tests (tests/plugin); the tests of a layer may
#                                 otherwise use whatever they check against (the factory collection
#                                 test renders through the engine, say)
#
# Usage: tools/check-layers.sh [ROOT]   (default: this checkout). Prints every include that points
# up and exits 1 when there is one.
set -euo pipefail
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
cd "$root"

allowed() {  # allowed LAYER -> the folders its files may include
  case $1 in
    base) echo "base" ;;
    vfs) echo "base vfs" ;;
    program) echo "base vfs program" ;;
    engine) echo "base vfs program engine" ;;
    library) echo "base vfs program library" ;;
    neviklib) echo "base vfs neviklib" ;;
    editor) echo "base vfs program engine library neviklib editor" ;;
    plugin) echo "base vfs program engine library neviklib editor plugin" ;;
    *) return 1 ;;
  esac
}

status=0
layers=$(ls source)
for layer in $layers; do
  [ -d "source/$layer" ] || continue
  ok=$(allowed "$layer") || { echo "source/$layer: not a known layer (add it to tools/check-layers.sh)"; status=1; continue; }
  while IFS=: read -r file line include; do
    target=${include%%/*}
    [ -d "source/$target" ] || continue
    case " $ok " in *" $target "*) ;; *) echo "$file:$line: $layer includes $include"; status=1 ;; esac
  done < <(grep -rnoE '#include "[a-z]+/[^"]+"' "source/$layer" | sed -E 's/#include "([^"]+)"/\1/')
done
# Outside the adapter and its tests, the plug-in's headers are off limits but for the VST declarations.
while IFS=: read -r file line include; do
  [ "$include" = "plugin/vst_abi.h" ] && continue
  echo "$file:$line: includes $include"; status=1
done < <(grep -rnoE --include='*.h' --include='*.cpp' '#include "plugin/[^"]+"' tools bench tests --exclude-dir=plugin | sed -E 's/#include "([^"]+)"/\1/')
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
