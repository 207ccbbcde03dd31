#!/usr/bin/env bash
# debian_package.sh BUILD WORK: the Debian package of BUILD (cpack -G DEB), installed and removed
# with dpkg in a scratch root under WORK (emptied first), so that this machine is left as it was.
#
# Checks: the package holds the VST module in /usr/lib/vst, the LV2 bundle in /usr/lib/lv2 and the
# fonts' notices in /usr/share/doc/nevikverb, nothing else; every package it depends on is installed here (so it installs on a machine like
# this one); dpkg installs it into the scratch root (dpkg --root), where lilv finds the bundle;
# dpkg --purge removes it again and leaves no file and no record of it.
#
# The scratch root holds an empty dpkg database and what the package's maintainer scripts need
# when dpkg runs them inside it (CPack's postinst and postrm call ldconfig, since the VST module
# sits below /usr/lib): /bin/sh (dash) with the C library and the static ldconfig. Its dependencies
# are no packages of the scratch root, hence --force-depends there; they are checked against this
# machine instead.
set -euo pipefail
build=$(cd "$1" && pwd) work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/nevikverb_*_amd64.deb)
status=0
fail() { echo "FAILED: $*"; status=1; }

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort | tr '\n' ' ')
expected="./usr/lib/lv2/NevikVerb.lv2/NevikVerb.so ./usr/lib/lv2/NevikVerb.lv2/NevikVerb.ttl ./usr/lib/lv2/NevikVerb.lv2/manifest.ttl ./usr/lib/lv2/NevikVerb.lv2/presets.ttl ./usr/lib/vst/NevikVerb.so ./usr/share/doc/nevikverb/copyright "
[ "$files" = "$expected" ] || fail "the package holds: $files"

IFS=',' read -ra depends <<<"$(dpkg-deb -f "$deb" Depends)"
for depend in "${depends[@]}"; do
  name=$(echo "$depend" | sed -E 's/^ *([^ (]+).*/\1/')
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' || fail "depends on $name, not installed here"
done

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/bin" "$root/sbin" "$root/etc" \
  "$root/lib/x86_64-linux-gnu" "$root/lib64"
: >"$root/var/lib/dpkg/status"
cp /bin/dash "$root/bin/sh"
cp /sbin/ldconfig "$root/sbin/ldconfig"
cp /lib/x86_64-linux-gnu/libc.so.6 "$root/lib/x86_64-linux-gnu/"
cp /lib64/ld-linux-x86-64.so.2 "$root/lib64/"

dpkg --root="$root" --force-depends -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
dpkg-query --root="$root" -W -f='${Status}' nevikverb | grep -q 'install ok installed' || fail "dpkg does not list it installed"
[ -f "$root/usr/lib/vst/NevikVerb.so" ] || fail "no /usr/lib/vst/NevikVerb.so after the install"
LV2_PATH=$root/usr/lib/lv2 lv2ls | grep -qx 'urn:nevikcode:nevikverb' || fail "lv2ls does not find the installed bundle"

dpkg --root="$root" --purge nevikverb >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; exit 1; }
left=$(find "$root/usr" "$root/var/lib/dpkg/info" -name '*' ! -type d 2>/dev/null | grep -v '/info/format$' || true)
[ -z "$left" ] || fail "left after removal: $left"
if dpkg-query --root="$root" -W nevikverb >/dev/null 2>&1; then fail "dpkg still knows the package"; fi

[ $status -eq 0 ] && echo "$(basename "$deb"): installed into and removed from a scratch root"
exit $status
