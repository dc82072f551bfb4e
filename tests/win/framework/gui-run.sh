#!/usr/bin/env bash
# Runs a Windows program with windows under Wine on an X display of its own, in a prefix
# made as the window tests' is (tests/win/window/window-prefix.sh) for that pixel density,
# but its own: the programs run in it, where the window tests only copy theirs.
# Usage: gui-run.sh BUILD_DIR DPI PROGRAM.exe [ARG...]
set -euo pipefail

build=$(cd "$1" && pwd)
dpi=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t made < <("$here/../window/window-prefix.sh" "$build" "$dpi" gui)
((${#made[@]} > 1)) || exit 2
prefix=${made[-1]}
export "${made[@]:0:${#made[@]}-1}"
export WINEDEBUG=${WINEDEBUG:--all}

export XVFB_WINEPREFIX=$prefix
exec "$here/../with-xvfb.sh" "$here/../wine-run.sh" "$prefix" "$@"
