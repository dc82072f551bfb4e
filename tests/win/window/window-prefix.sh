#!/usr/bin/env bash
# Makes (once) the Wine prefix the window tests use: Japanese locale, the IPA fonts for the
# window's and the message boxes' fonts, Wine's virtual desktop, one monitor of the given
# pixel density. Prints the lines of the environment a Wine program of the prefix needs
# (LOCPATH, LANG, LC_ALL), then the prefix: build-windows/wineprefix-NAME, NAME "window"
# unless given, with "-DPI" unless 96.
# Usage: window-prefix.sh WINDOWS_BUILD_DIR [DPI [NAME]]
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
locales=$build/locale
dpi=${2:-96}
prefix=$build/wineprefix-${3:-window}
[[ $dpi == 96 ]] || prefix=$prefix-$dpi
# Debian 12 has no ja_JP locale unless one is generated system-wide; Wine takes its code
# page and UI language from it, so the build keeps one of its own.
wine_env=(LOCPATH="$locales" LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8)

(
  flock 9
  if [[ ! -f $locales/ja_JP.UTF-8/LC_CTYPE ]]; then
    mkdir -p "$locales"
    localedef -i ja_JP -f UTF-8 "$locales/ja_JP.UTF-8" >"$build/locale.log" 2>&1 ||
      [[ -f $locales/ja_JP.UTF-8/LC_CTYPE ]] || {
      cat "$build/locale.log" >&2
      exit 1
    }
  fi
  if [[ ! -f $prefix/.window-ready ]]; then
    rm -rf "$prefix"
    # shellcheck source=tests/win/wine-tmp.sh
    source "$here/../wine-tmp.sh"
    wine_prefix "$prefix"
    export WINEDEBUG=-all
    # Without a display of its own the prefix's first start must not reach the user's.
    unset DISPLAY
    env "${wine_env[@]}" "$here/../wine-run.sh" "$prefix" cmd /c exit >/dev/null 2>&1 </dev/null
    # Wine's regedit reads a version 5 file as UTF-16.
    sed "s/@DPI@/$(printf '%08x' "$dpi")/; s/\$/\r/" "$here/prefix.reg" |
      iconv -f UTF-8 -t UTF-16 >"$prefix/drive_c/window.reg"
    env "${wine_env[@]}" wine regedit /S 'C:\window.reg' >>"$prefix.log" 2>&1 </dev/null
    # The server writes the registry out when it ends.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    grep -q 'IPAPGothic' "$prefix/user.reg" || {
      echo "window-prefix.sh: the registry settings did not take" >&2
      exit 1
    }
    touch "$prefix/.window-ready"
  fi
) 9>"$build/window-prefix.lock"

printf '%s\n' "${wine_env[@]}"
echo "$prefix"
