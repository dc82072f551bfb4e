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

# A display of our own, which X picks and tells through the descriptor.
display_file=$(mktemp "${TMPDIR:-/tmp}/gui-run.XXXXXX")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$display_file"
}
trap cleanup EXIT
for _ in {1..100}; do
  [[ -s $display_file ]] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "gui-run.sh: Xvfb did not start" >&2; exit 2; }
  sleep 0.05
done
[[ -s $display_file ]] || { echo "gui-run.sh: Xvfb gave no display" >&2; exit 2; }
export DISPLAY=:$(head -n1 "$display_file")

status=0
"$here/../wine-run.sh" "$prefix" "$@" || status=$?
# Nothing of the prefix may go on using the display that ends here.
WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
exit "$status"
