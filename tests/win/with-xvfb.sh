#!/usr/bin/env bash
# Runs a command with an Xvfb display of its own, for a test that needs a window. With
# XVFB_WINEPREFIX set, that prefix's Wine programs are ended before the display is: nothing
# of it may go on using a display that is gone.
# Usage: with-xvfb.sh COMMAND [ARG...]
set -euo pipefail
# shellcheck source=tests/win/wine-tmp.sh
source "$(dirname "$0")/wine-tmp.sh"
# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/nxr4-xvfb.XXXXXX")
xvfb_pid=
# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
  if [[ -n ${XVFB_WINEPREFIX:-} ]]; then
    (wine_prefix "$XVFB_WINEPREFIX" && wineserver -k >/dev/null 2>&1) || true
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start "$work" || exit 2
status=0
"$@" || status=$?
exit "$status"
