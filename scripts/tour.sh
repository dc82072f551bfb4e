#!/usr/bin/env bash
# Runs the five operations through the real window under Xvfb against a simulated unit,
# with real clicks and keys, and saves a picture after each (default folder build/tour).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >/dev/null
dir=$(bash scripts/build.sh --tool nxr4cal nxr4-sim | tail -n 1)
out=$(realpath -m "${1:-$dir/tour}")
source scripts/lib/session.sh

private_port_map
private_record
private_runtime
start_unit "$dir/sim/nxr4-sim"
start_xvfb
start_tool_on_display "$dir/app/nxr4cal"
mkdir -p "$out"
capture_window "$out/0-start.png"

click "${at_check[@]}"
wait_replies 3
capture_window "$out/1-check.png"

click "${at_read[@]}"
wait_replies 6
capture_window "$out/2-read.png"

# New settings: full scale 20000, three decimals, 100 Hz.
click 196 92
xdotool key --window "$win" ctrl+a
xdotool type --window "$win" 020000
click 200 126
xdotool key --window "$win" Down Down Down Return
click 200 158
xdotool key --window "$win" Down Down Return
click "${at_write[@]}"
wait_replies 8
capture_window "$out/3-write.png"

click "${at_zero[@]}"
sleep 0.5
capture_window "$out/4-zero-waiting.png"
wait_replies 10
capture_window "$out/4-zero.png"

click 364 165
xdotool key --window "$win" ctrl+a
xdotool type --window "$win" +015000
click "${at_load[@]}"
wait_replies 13
capture_window "$out/5-load.png"

echo "what the tool and the unit said:"
sed -n '2,$p' "$scratch/unit.trace"

# The unit goes away: the next read fails within its limits and the check is offered again.
kill "$unit_pid"
wait "$unit_pid" || true
click "${at_read[@]}"
sleep 1
capture_window "$out/6-unit-gone.png"

# A unit that never answers: the check fails and says so in a box.
start_unit "$dir/sim/nxr4-sim" --fault silent
click "${at_check[@]}"
sleep 1.5
import -window root "$out/7-silent-box.png"
xdotool key Return
sleep 0.5
capture_window "$out/7-silent.png"

click "${at_quit[@]}"
wait "$app_pid"
echo "pictures: $out"
