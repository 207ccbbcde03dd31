#!/usr/bin/env bash
# check-layers.sh: checks that includes and links point down the layers only.
#
#   base                          the bottom: includes no other folder of ours
#   vfs, program                  base (program also vfs)
#   engine, library               base, vfs, program
#   neviklib                      base, vfs (the UI library needs nothing of the plug-in)
#   editor                        every layer but instance and the adapters
#   instance                      every layer but the adapters: the instance core under them
#   plugin, lv2                   the host adapters, side by side at the top: every layer but the
#                                 other adapter
#   tools, bench, tests           of plugin/ only the VST declarations (plugin/vst_abi.h), except
#                                 the adapter's own tests and their support (tests/plugin,
#                                 tests/support/plugin); the tests of a layer may
#                                 otherwise use whatever they check against (the factory collection
#                                 test renders through the engine, say)
#
# What counts as an include: every preprocessor form, `#include "engine/x.h"`, `#  include
# <engine/x.h>`, and paths relative to the including file (`"../engine/x.h"`) or with `..` inside
# them (`"base/../engine/x.h"`), each resolved to the folder of source/ it names. What counts as a
# link: every library target a layer's CMake files name in target_link_libraries, resolved to the
# layer whose CMake files add that library.
#
# Usage: tools/check-layers.sh [ROOT]   (default: this checkout). Prints every include and link that
# points up and exits 1 when there is one.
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
    instance) echo "base vfs program engine library neviklib editor instance" ;;
    plugin) echo "base vfs program engine library neviklib editor instance plugin" ;;
    lv2) echo "base vfs program engine library neviklib editor instance lv2" ;;
    *) return 1 ;;
  esac
}

# includes DIR...: "file:line:path" for every include below DIR, its path as written.
includes() {
  grep -rnE --include='*.h' --include='*.cpp' --include='*.inl' \
      '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' "$@" |
    sed -E 's/^([^:]+:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1:\2/' || true
}

# resolved FILE PATH: the include's path from source/ (a path relative to FILE when it starts with
# a dot, else from source/ itself), with every `..` taken out; outside source/ it starts with "..".
resolved() {
  local file=$1 path=$2
  case $path in
    .*) realpath -m --relative-to="$root/source" "$root/$(dirname "$file")/$path" ;;
    *..*) realpath -m --relative-to="$root/source" "$root/source/$path" ;;
    *) echo "$path" ;;
  esac
}

status=0
layers=$(ls source)

# ---- Includes of each layer
for layer in $layers; do
  [ -d "source/$layer" ] || continue
  ok=$(allowed "$layer") || { echo "source/$layer: not a known layer (add it to tools/check-layers.sh)"; status=1; continue; }
  while IFS=: read -r file line include; do
    target=$(resolved "$file" "$include")
    target=${target%%/*}
    [ -n "$target" ] && [ "$target" != ".." ] && [ -d "source/$target" ] || continue
    case " $ok " in *" $target "*) ;; *) echo "$file:$line: $layer includes $include"; status=1 ;; esac
  done < <(includes "source/$layer")
done

# ---- Links of each layer: which layer adds each library target, then what each layer links.
declare -A owner=()
for layer in $layers; do
  [ -d "source/$layer" ] || continue
  while read -r target; do owner[$target]=$layer; done < <(
    find "source/$layer" -maxdepth 1 \( -name CMakeLists.txt -o -name '*.cmake' \) -print0 |
      xargs -0 -r cat | grep -oE 'add_library\([[:space:]]*[A-Za-z0-9_]+' | sed -E 's/add_library\([[:space:]]*//')
done
for layer in $layers; do
  [ -d "source/$layer" ] || continue
  ok=$(allowed "$layer") || continue
  for cmake in "source/$layer"/CMakeLists.txt "source/$layer"/*.cmake; do
    [ -f "$cmake" ] || continue
    # Each target_link_libraries call on one line (calls may span lines), then its words.
    while IFS=: read -r line call; do
      for word in $call; do
        target_layer=${owner[$word]:-}
        [ -n "$target_layer" ] || continue
        case " $ok " in *" $target_layer "*) ;; *) echo "$cmake:$line: $layer links $word ($target_layer)"; status=1 ;; esac
      done
    done < <(awk '
      /target_link_libraries[[:space:]]*\(/ { start = NR; text = ""; open = 1 }
      open { text = text " " $0; if (index($0, ")")) { open = 0; sub(/.*target_link_libraries[[:space:]]*\(/, "", text);
             sub(/\).*/, "", text); print start ":" text } }' "$cmake")
  done
done

# ---- Outside the adapter and its tests, the plug-in's headers are off limits but for the VST
# declarations.
while IFS=: read -r file line include; do
  target=$(resolved "$file" "$include")
  case $target in plugin/*) ;; *) continue ;; esac
  [ "$target" = "plugin/vst_abi.h" ] && continue
  case $file in tests/plugin/*|tests/support/plugin/*) continue ;; esac
  echo "$file:$line: includes $include"; status=1
done < <(includes tools bench tests)

[ $status -eq 0 ] && echo "layers: every include and link points down"
exit $status
