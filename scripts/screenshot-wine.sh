#!/usr/bin/env bash
# The Windows window under Wine, in Wine's virtual desktop (so its title bar is drawn), saved
# as docs/window-wine.png. Another program of the Windows build may be given (its window has
# the same caption), e.g. tests/win/driver/bare_window.exe.
# Usage: screenshot-wine.sh [PROGRAM.exe [OUT.png]]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test
windows=$PWD/$(bash scripts/build-windows.sh | tail -n 1)
program=${1:-$windows/app/nxr4cal.exe}
out=${2:-docs/window-wine.png}
[[ -f $program ]] || {
  echo "screenshot-wine.sh: no $program" >&2
  exit 1
}

source scripts/lib/xvfb.sh
scratch=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

mapfile -t made < <(tests/win/window/window-prefix.sh "$windows")
prefix=$scratch/prefix
cp -al "${made[-1]}" "$prefix"
# The locale only for Wine: this shell could not find it (glibc reads LOCPATH from an
# environment bash passes on, not from its own).
wine_env=("${made[@]:0:${#made[@]}-1}")
source tests/win/wine-tmp.sh
wine_prefix "$prefix"
export WINEDEBUG=-all

xvfb_start "$scratch"

env "${wine_env[@]}" tests/win/wine-run.sh "$prefix" "$program" >"$scratch/program.out" 2>"$scratch/program.err" &
echo '["find", "NXR4 設定/校正プログラム", 30000]' >"$scratch/find"
env "${wine_env[@]}" tests/win/wine-run.sh "$prefix" "$windows/tests/win/driver/windrive.exe" <"$scratch/find" \
  >"$scratch/found" 2>"$scratch/windrive.err"
# The frame, title bar included, where the desktop has it: the desktop fills the display.
frame=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); w=d["window"]
print("%dx%d+%d+%d" % (w[2], w[3], w[0], w[1])) if d.get("ok") else sys.exit(d.get("error"))' \
  "$scratch/found")
sleep 1 # the first paint
mkdir -p "$(dirname "$out")"
import -window root -crop "$frame" +repage "$out"
identify -format '%f (%wx%h)\n' "$out"
