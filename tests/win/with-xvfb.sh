#!/usr/bin/env bash
# Runs a command with an Xvfb display of its own, for a test that needs a window. With
# XVFB_WINEPREFIX set, that prefix's Wine programs are ended before the display is: nothing
# of it may go on using a display that is gone.
# Usage: with-xvfb.sh COMMAND [ARG...]
set -euo pipefail
# shellcheck source=tests/win/wine-tmp.sh
source "$(dirname "$0")/wine-tmp.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/nxr4-xvfb.XXXXXX")
xvfb=
# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  if [[ -n ${XVFB_WINEPREFIX:-} ]]; then
    (wine_prefix "$XVFB_WINEPREFIX" && wineserver -k >/dev/null 2>&1) || true
  fi
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 2; }
  sleep 0.1
done
[[ -s "$work/display" ]] || { echo "with-xvfb.sh: Xvfb gave no display" >&2; exit 2; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
