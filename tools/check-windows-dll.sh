#!/usr/bin/env bash
# check-windows-dll.sh: checks a Windows binary's machine type, exports and imports.
#
#   tools/check-windows-dll.sh --objdump OBJDUMP --machine i386|x86-64 [--exports "NAME ..."] FILE
#
# machine   i386: PE32 ("pei-i386", optional header magic 010b); x86-64: PE32+ ("pei-x86-64", 020b)
# exports   the exact set of exported names (order free); without --exports: none may be exported
# imports   only Windows system DLLs (case-insensitive): KERNEL32, USER32, GDI32, ADVAPI32, SHELL32,
#           COMDLG32, OPENGL32, msvcrt and the api-ms-win-crt-* forwarders of the universal CRT.
#           The MinGW runtime DLLs (libgcc_s*, libstdc++*, libwinpthread*) and everything else
#           fail: the runtime must be linked statically, a host loads nothing but our file.
# Prints what it found; exits 0 when every check passes, 1 otherwise, 2 on a usage error.
set -euo pipefail

objdump=""
machine=""
exports=""
exports_given=0
while [ $# -gt 1 ]; do
  case "$1" in
    --objdump) objdump="$2"; shift 2 ;;
    --machine) machine="$2"; shift 2 ;;
    --exports) exports="$2"; exports_given=1; shift 2 ;;
    *) break ;;
  esac
done
file="${1:-}"
if [ -z "$objdump" ] || [ -z "$machine" ] || [ -z "$file" ] || [ $# -ne 1 ]; then
  echo "usage: check-windows-dll.sh --objdump OBJDUMP --machine i386|x86-64 [--exports \"NAME ...\"] FILE" >&2
  exit 2
fi
case "$machine" in
  i386) want_format="pei-i386"; want_magic="010b" ;;
  x86-64) want_format="pei-x86-64"; want_magic="020b" ;;
  *) echo "check-windows-dll.sh: unknown machine '$machine'" >&2; exit 2 ;;
esac
if [ ! -f "$file" ]; then
  echo "check-windows-dll.sh: $file does not exist" >&2
  exit 1
fi

dump="$("$objdump" -p "$file")"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Here-strings rather than pipes: an early exit of awk must not kill the writer (pipefail).
format="$(awk '/file format / { sub(/.*file format /, ""); print; exit }' <<< "$dump")"
magic="$(awk '$1 == "Magic" { print $2; exit }' <<< "$dump")"
echo "file: $file"
echo "format: $format (magic $magic)"
[ "$format" = "$want_format" ] || fail "format is '$format', expected '$want_format'"
[ "$magic" = "$want_magic" ] || fail "optional header magic is '$magic', expected '$want_magic'"

# Exports: the lines after "[Ordinal/Name Pointer] Table" up to the next blank line.
found_exports="$(awk '
  /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
  inside && /^[[:space:]]*$/ { inside = 0 }
  inside { sub(/^[[:space:]]*\[[[:space:]]*[0-9]+\][[:space:]]*/, ""); print }' <<< "$dump" | sort)"
want_exports="$(printf '%s\n' $exports | sed '/^$/d' | sort)"
echo "exports: $(echo $found_exports)"
if [ "$exports_given" = 1 ] || [ -n "$found_exports" ]; then
  [ "$found_exports" = "$want_exports" ] || fail "exports are '$(echo $found_exports)', expected exactly '$(echo $want_exports)'"
fi

imports="$(sed -n 's/^[[:space:]]*DLL Name: \(.*\)$/\1/p' <<< "$dump")"
echo "imports: $(echo $imports)"
while IFS= read -r dll; do
  [ -n "$dll" ] || continue
  lower="$(printf '%s' "$dll" | tr 'A-Z' 'a-z')"
  case "$lower" in
    kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|comdlg32.dll|opengl32.dll|msvcrt.dll) ;;
    api-ms-win-crt-*.dll) ;;
    *) fail "imports $dll, which is not a Windows system DLL" ;;
  esac
done <<< "$imports"

if [ "$failures" -gt 0 ]; then
  echo "$file: $failures check(s) failed"
  exit 1
fi
echo "$file: ok"
