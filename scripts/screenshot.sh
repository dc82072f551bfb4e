#!/usr/bin/env bash
# Starts the real tool on a virtual display and saves its window as docs/window.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=$(bash scripts/build.sh | tail -n 1)
out=${1:-docs/window.png}

scratch=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the pipe.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$scratch/display")"

# A runtime folder of its own, so that a copy the user has open does not refuse this one.
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=xcb "$dir/app/nxr4cal" &
app_pid=$!

win=""
for _ in $(seq 100); do
  win=$(xdotool search --onlyvisible --name '^NXR4 設定/校正プログラム$' 2>/dev/null | head -n 1) || true
  [[ -n "$win" ]] && break
  sleep 0.1
done
if [[ -z "$win" ]]; then
  echo "screenshot: the window did not appear" >&2
  exit 1
fi
sleep 1  # let the first paint finish

# Xvfb runs no window manager: the capture is the client area, without a title bar.
eval "$(xwininfo -id "$win" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4} /Width:/{print "w="$2} /Height:/{print "h="$2}')"
mkdir -p "$(dirname "$out")"
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
echo "$out (${w}x${h})"
