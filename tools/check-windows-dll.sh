#!/usr/bin/env bash
# check-windows-dll.sh: checks a Windows binary's machine type, exports and imports.
#
#   tools/check-windows-dll.sh --objdump OBJDUMP --machine i386|x86-64 [--exports "NAME ..."] FILE
#   tools/check-windows-dll.sh BUILD_DIR...
#
# The second form checks the Windows builds' products: in each build directory (its machine taken
# from the toolchain file in CMakeCache.txt) NevikVerb.dll must export exactly VSTPluginMain and
# main, and nevikhost.exe nothing; both get the import check.
#
# machine   i386: PE32 ("pei-i386", optional header magic 010b); x86-64: PE32+ ("pei-x86-64", 020b)
# exports   the exact set of exported names (order free); without --exports: none may be exported
# imports   only Windows system DLLs (case-insensitive): KERNEL32, USER32, GDI32, ADVAPI32, SHELL32,
#           COMDLG32, OPENGL32, msvcrt and the api-ms-win-crt-* forwarders of the universal CRT.
#           The MinGW runtime DLLs (libgcc_s*, libstdc++*, libwinpthread*) and everything else
#           fail: the runtime must be linked statically, a host loads nothing but our file.
# Prints what it found; exits 0 when every check passes, 1 otherwise, 2 on a usage error.
set -euo pipefail

# Build directory form: run the file form on each product.
if [ $# -gt 0 ] && [ -d "$1" ]; then
  self="${BASH_SOURCE[0]}"
  status=0
  for dir in "$@"; do
    toolchain="$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$dir/CMakeCache.txt" 2>/dev/null || true)"
    case "$toolchain" in
      *mingw-i686*) triple=i686-w64-mingw32; machine=i386 ;;
      *mingw-x86_64*) triple=x86_64-w64-mingw32; machine=x86-64 ;;
      *) echo "FAIL: $dir is not a Windows build directory (toolchain '$toolchain')"; status=1; continue ;;
    esac
    dll="$(find "$dir/source" -name NevikVerb.dll -print -quit 2>/dev/null || true)"
    exe="$(find "$dir/tools" -name nevikhost.exe -print -quit 2>/dev/null || true)"
    if [ -z "$dll" ]; then
      echo "FAIL: no NevikVerb.dll under $dir/source"
      status=1
    else
      bash "$self" --objdump "$triple-objdump" --machine "$machine" --exports "VSTPluginMain main" "$dll" || status=1
    fi
    if [ -z "$exe" ]; then
      echo "FAIL: no nevikhost.exe under $dir/tools"
      status=1
    else
      bash "$self" --objdump "$triple-objdump" --machine "$machine" "$exe" || status=1
    fi
  done
  exit "$status"
fi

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
  echo "       check-windows-dll.sh BUILD_DIR..." >&2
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
