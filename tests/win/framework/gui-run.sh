#!/usr/bin/env bash
# Runs a Windows program with windows under Wine on an X display of its own, in a prefix
# made once for that pixel density: Japanese locale, the IPA fonts in place of the window's,
# Wine's virtual desktop (title bars, focus and the foreground as the programs see them).
# Usage: gui-run.sh BUILD_DIR DPI PROGRAM.exe [ARG...]
set -euo pipefail

build=$(cd "$1" && pwd)
dpi=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
locales=$build/locale-gui
prefix=$build/wineprefix-gui-$dpi
export LOCPATH=$locales LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}

# The prefix is made under a lock of its own: wine-run.sh takes "$prefix.lock" inside.
(
  flock 9
  # Debian 12 has no ja_JP locale unless one is made system-wide; Wine takes its code page
  # and UI language from it.
  if [[ ! -f $locales/ja_JP.UTF-8/LC_CTYPE ]]; then
    mkdir -p "$locales"
    localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >"$build/locale-gui.log" 2>&1 ||
      [[ -f $locales/ja_JP.UTF-8/LC_CTYPE ]] || {
      cat "$build/locale-gui.log" >&2
      exit 1
    }
  fi
  if [[ ! -f $prefix/.gui-ready ]]; then
    rm -rf "$prefix"
    (
      unset DISPLAY  # the first start must not reach anybody's display
      "$here/../wine-run.sh" "$prefix" cmd /c exit >/dev/null 2>&1 </dev/null
      # Wine's regedit reads a version 5 file as UTF-16.
      sed "s/@DPI@/$(printf '%08x' "$dpi")/; s/\$/\r/" "$here/gui-prefix.reg" |
        iconv -f UTF-8 -t UTF-16 >"$prefix/drive_c/gui.reg"
      WINEPREFIX=$prefix wine regedit /S 'C:\gui.reg' >>"$prefix.log" 2>&1 </dev/null
      # The server writes the registry out when it ends.
      WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
      WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
    )
    grep -q 'IPAPGothic' "$prefix/user.reg" || {
      echo "gui-run.sh: the registry settings did not take" >&2
      exit 1
    }
    touch "$prefix/.gui-ready"
  fi
) 9>"$build/gui-prefix-$dpi.lock"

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
