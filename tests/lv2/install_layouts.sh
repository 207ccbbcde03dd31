#!/usr/bin/env bash
# install_layouts.sh BUILD WORK: `cmake --install` of BUILD into a home folder and into a system
# prefix, both under WORK (emptied first). A home folder gets ~/.vst/NevikVerb.so and
# ~/.lv2/NevikVerb.lv2, any other prefix lib/vst and lib/lv2 below it; lilv finds the bundle in
# both places.
set -euo pipefail
build=$1 work=$2
rm -rf "$work"
mkdir -p "$work/home"
status=0
check() {  # check PREFIX VST_DIR LV2_DIR
  local vst=$1/$2/NevikVerb.so bundle=$1/$3/NevikVerb.lv2
  for file in "$vst" "$bundle/manifest.ttl" "$bundle/NevikVerb.ttl" "$bundle/presets.ttl" "$bundle/NevikVerb.so"; do
    [ -f "$file" ] || { echo "FAILED: $file was not installed"; status=1; }
  done
  if ! cmp -s "$vst" "$build/source/plugin/NevikVerb.so"; then echo "FAILED: $vst is not the build's"; status=1; fi
  if ! LV2_PATH=$1/$3 lv2ls | grep -qx 'urn:nevikcode:nevikverb'; then echo "FAILED: lv2ls finds nothing in $1/$3"; status=1; fi
}
HOME=$work/home cmake --install "$build" --prefix "$work/home" >"$work/home.log"
check "$work/home" .vst .lv2
cmake --install "$build" --prefix "$work/usr" >"$work/usr.log"
check "$work/usr" lib/vst lib/lv2
[ $status -eq 0 ] && echo "installed into a home folder (.vst, .lv2) and a system prefix (lib/vst, lib/lv2)"
exit $status
