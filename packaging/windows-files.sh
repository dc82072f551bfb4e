# shellcheck shell=bash
# Sourced by build-msi.sh and build-zip.sh: their common options, and what goes into a
# Windows package (both programs, the licence, the certificates' font and its licence, the
# licences of the libraries linked) copied into a folder of its own.
# Usage of those scripts: SCRIPT [--version X.Y.Z] [--output DIR] [WINDOWS_BUILD_DIR]
#   WINDOWS_BUILD_DIR  made by scripts/build-windows.sh; default build-windows
#   --version          instead of the build's own (the tests build a newer package with it)
#   --output           where the package goes; default WINDOWS_BUILD_DIR
# Sets: root, build, version, output, stage (removed on exit).

me=$(basename "$0" .sh)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fail() {
  echo "$me: $*" >&2
  exit 1
}

build=
version=
output=
while (($# > 0)); do
  case $1 in
    --version)
      version=${2:?--version needs X.Y.Z}
      shift 2
      ;;
    --output)
      output=${2:?--output needs a folder}
      shift 2
      ;;
    -*) fail "unknown option $1 (usage: $me.sh [--version X.Y.Z] [--output DIR] [WINDOWS_BUILD_DIR])" ;;
    *)
      [[ -z "$build" ]] || fail "one Windows build only"
      build=$1
      shift
      ;;
  esac
done
build=${build:-$root/build-windows}
[[ -d "$build" ]] || fail "no Windows build in $build (bash scripts/build-windows.sh makes one)"
build=$(cd "$build" && pwd)

# The version the programs were built with, unless one is given.
if [[ -z "$version" ]]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null) ||
    true
  [[ -n "$version" ]] || fail "$build/CMakeCache.txt names no project version: not a CMake build"
fi
# Windows Installer's limits: major and minor up to 255, the third field up to 65535.
if [[ ! "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] ||
  ((BASH_REMATCH[1] > 255 || BASH_REMATCH[2] > 255 || BASH_REMATCH[3] > 65535)); then
  fail "version '$version' is not X.Y.Z (X and Y up to 255, Z up to 65535)"
fi

output=${output:-$build}
mkdir -p "$output"
output=$(cd "$output" && pwd)

# Where the Windows build puts each program; the package never goes without one.
declare -A programs=([nxr4cal.exe]=app [nxr4ctl.exe]=ctl)
stage=$(mktemp -d "${TMPDIR:-/tmp}/$me.XXXXXX")
trap 'rm -rf "$stage"' EXIT
for program in "${!programs[@]}"; do
  file=$build/${programs[$program]}/$program
  [[ -f "$file" ]] ||
    fail "$file is missing: build the Windows programs first (bash scripts/build-windows.sh)"
  cp "$file" "$stage/$program"
done
# With the extension Windows opens in a text editor.
cp "$root/LICENSE" "$stage/LICENSE.txt"
# The certificates' font where Windows has no MS Gothic, and its licence, and the licences
# of OpenSSL and libpq, which the programs link; the build puts them beside nxr4ctl.exe.
for file in ipag.ttf IPA_Font_License.txt OpenSSL-LICENSE.txt libpq-COPYRIGHT.txt; do
  [[ -f "$build/ctl/$file" ]] ||
    fail "$build/ctl/$file is missing: build the Windows programs first (bash scripts/build-windows.sh)"
  cp "$build/ctl/$file" "$stage/$file"
done
