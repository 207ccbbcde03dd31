#!/usr/bin/env bash
# check_layers_test.sh: the layer check finds every form of an upward include or link. Each case
# plants one line in a scratch copy of source/ and expects the check to fail naming that file; the
# untouched copy and the allowed forms must pass.
#
# Usage: check_layers_test.sh ROOT
set -euo pipefail
root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
# expect VERDICT FILE TEXT: plants TEXT at the end of FILE (a path in the copy; created when
# missing) and expects the check to pass ("pass") or to fail naming FILE ("fail").
expect() {
  local verdict=$1 file=$2 text=$3 output status=0
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/tools" "$scratch/tree/tests" "$scratch/tree/bench"
  cp -r "$root/source" "$scratch/tree/"
  cp "$root/tools/check-layers.sh" "$scratch/tree/tools/"
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$scratch/tree/$file")"
    printf '%s\n' "$text" >>"$scratch/tree/$file"
  fi
  output=$(bash "$scratch/tree/tools/check-layers.sh" "$scratch/tree" 2>&1) || status=$?
  case $verdict in
    pass) [ $status -eq 0 ] && return ;;
    fail) [ $status -eq 1 ] && grep -qF "$file" <<<"$output" && return ;;
  esac
  echo "FAIL: expected $verdict with '$text' in ${file:-nothing}; the check exited $status and said:"
  echo "$output"
  failures=$((failures + 1))
}

#      verdict file                               planted line
expect pass    ""                                 ""
expect fail    source/engine/fdn_engine.cpp       '#include "editor/plugin_editor.h"'
expect fail    source/engine/fdn_engine.cpp       '#include <editor/plugin_editor.h>'
expect fail    source/engine/fdn_engine.cpp       '#  include "editor/plugin_editor.h"'
expect fail    source/engine/fdn_engine.cpp       '  #include "editor/plugin_editor.h"'
expect fail    source/engine/fdn_engine.cpp       '#include "../editor/plugin_editor.h"'
expect fail    source/engine/fdn_engine.cpp       '#include "base/../editor/plugin_editor.h"'
expect fail    source/base/byte_ring.h            '#include "../program/program_record.h"'
expect fail    source/engine/CMakeLists.txt       'target_link_libraries(nevik_engine PUBLIC nevik_editor)'
expect fail    source/vfs/CMakeLists.txt          $'target_link_libraries(nevik_vfs\n  PRIVATE nevik_program)'
expect fail    tests/engine/planted_test.cpp      '#include "plugin/fdn_plugin.h"'
expect fail    source/editor/planted.cpp          '#include "instance/instance.h"'
expect fail    source/instance/instance.cpp       '#include "plugin/effect_plugin.h"'
expect fail    source/lv2/planted.cpp             '#include "plugin/effect_plugin.h"'
expect fail    source/instance/CMakeLists.txt     'target_link_libraries(nevik_instance PUBLIC nevik_plugin)'
expect pass    source/engine/fdn_engine.cpp       '#include "../program/program_record.h"'
expect pass    source/engine/fdn_engine.cpp       '#include <vector>'
expect pass    source/engine/CMakeLists.txt       'target_link_libraries(nevik_engine PRIVATE nevik_vfs)'
expect pass    tests/engine/planted_test.cpp      '#include "plugin/vst_abi.h"'
expect pass    source/lv2/planted.cpp             '#include "instance/instance.h"'

if [ $failures -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "layer check: every planted form found, every allowed form passed"
