#!/usr/bin/env bash
# Sets up, builds and starts the tool together with a simulated unit on COM1.
# Without a display it runs both under Xvfb, presses 接続確認 and 設定読出し once, and
# saves a picture of the window.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Only what runs here; the tests and benchmarks wait for scripts/test.sh.
dir=$(bash scripts/build.sh --tool nxr4cal nxr4-sim | tail -n 1)
source scripts/lib/session.sh

private_port_map
private_record
start_unit "$dir/sim/nxr4-sim"
device=$(readlink "$XDG_CONFIG_HOME/nxr4cal/ports/COM1")

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  echo "nxr4cal: a simulated NXR4 unit answers on COM1 ($device)."
  echo "nxr4cal: keep COM1 chosen in the window and press 接続確認. What the tool and the unit"
  echo "nxr4cal: say to each other follows here; close the window to end both."
  tail -n +1 -f "$scratch/unit.trace" &
  session_pids+=($!)
  status=0
  "$dir/app/nxr4cal" || status=$?
  exit "$status"
fi

echo "nxr4cal: no display; running under Xvfb with a simulated unit on COM1 ($device)."
start_xvfb
private_runtime
start_tool_on_display "$dir/app/nxr4cal"
click "${at_check[@]}"
wait_replies 3 || { echo "nxr4cal: the unit got no connection check" >&2; exit 1; }
click "${at_read[@]}"
wait_replies 6 || { echo "nxr4cal: the unit got no settings read" >&2; exit 1; }
picture="$PWD/$dir/nxr4cal-run.png"
capture_window "$picture"
echo "nxr4cal: what the tool and the unit said:"
sed -n '2,$p' "$scratch/unit.trace"
click "${at_quit[@]}"
wait "$app_pid"
echo "nxr4cal: the window after 接続確認 and 設定読出し: $picture"
