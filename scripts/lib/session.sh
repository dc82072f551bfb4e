# Shared by the run, screenshot and tour scripts: a virtual display, the simulated unit on a
# private port map, and the window driven with real clicks. Source it; it sets `scratch`.

# shellcheck source=scripts/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

scratch=$(mktemp -d)
session_pids=()
# Stops what was started, last first, so the window goes before its display.
session_cleanup() {
  local i pid
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
    pid=${session_pids[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
}
trap session_cleanup EXIT
trap 'exit 130' INT TERM

# The caption in either of the window's languages (LANGUAGE=en gives the English one).
window_title='NXR4 (設定/校正プログラム|Setup and Calibration)'

# Starts Xvfb on a free display number and exports DISPLAY.
start_xvfb() {
  local status=0
  xvfb_start "$scratch" || status=$?
  session_pids+=("$xvfb_pid")
  return "$status"
}

# A port map of this session's own, so that the simulated unit's COM1 cannot clobber an
# entry of the user's; the user's other entries are kept, so real adapters stay reachable.
private_port_map() {
  local mine="${XDG_CONFIG_HOME:-$HOME/.config}/nxr4cal/ports"
  export XDG_CONFIG_HOME="$scratch/config"
  mkdir -p "$XDG_CONFIG_HOME/nxr4cal/ports"
  local entry
  for entry in "$mine"/COM*; do
    [[ -L "$entry" && "$(basename "$entry")" != COM1 ]] || continue
    cp -P "$entry" "$XDG_CONFIG_HOME/nxr4cal/ports/"
  done
}

# Starts nxr4-sim on COM1 of the private port map, tracing to $scratch/unit.trace; extra
# arguments go to the simulator. Waits until the link is there.
start_unit() {
  local sim=$1
  shift
  "$sim" --com 1 --trace "$scratch/unit.trace" "$@" >"$scratch/unit.out" 2>&1 &
  session_pids+=($!)
  unit_pid=$!
  local _
  for _ in $(seq 100); do
    [[ -L "$XDG_CONFIG_HOME/nxr4cal/ports/COM1" ]] && return 0
    kill -0 "$unit_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "nxr4-sim did not start:" >&2
  cat "$scratch/unit.out" >&2
  return 1
}

# A calibration record of its own: what is done to a simulated unit is no calibration, and
# stays out of the user's record.
private_record() {
  export XDG_DATA_HOME="$scratch/data"
}

# A runtime folder of its own, so that a copy the user has open does not refuse this one.
private_runtime() {
  export XDG_RUNTIME_DIR="$scratch/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# Starts the tool on the X display; sets app_pid and win (the window id).
start_tool_on_display() {
  QT_QPA_PLATFORM=xcb "$1" &
  app_pid=$!
  session_pids+=("$app_pid")
  win=""
  local _
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name "^${window_title}\$" 2>/dev/null | head -n 1) || true
    [[ -n "$win" ]] && break
    sleep 0.1
  done
  if [[ -z "$win" ]]; then
    echo "the window did not appear" >&2
    return 1
  fi
  sleep 1  # let the first paint finish
}

# Centres of the buttons in the client area.
at_check=(417 284)
at_read=(197 204)
at_write=(93 204)
at_zero=(364 92)
at_load=(364 204)
at_quit=(417 316)

# A real click at a point of the window's client area.
click() {
  xdotool mousemove --window "$win" "$1" "$2" click 1
}

# Xvfb runs no window manager: the capture is the client area, without a title bar.
capture_window() {
  local out=$1 x y w h
  eval "$(xwininfo -id "$win" | awk '/Absolute upper-left X/{print "x="$4} /Absolute upper-left Y/{print "y="$4} /Width:/{print "w="$2} /Height:/{print "h="$2}')"
  mkdir -p "$(dirname "$out")"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
}

# Waits until the unit's trace shows this many replies in all, then lets the window repaint.
wait_replies() {
  local count=$1 _
  for _ in $(seq 150); do
    (($(grep -c '  unit  ' "$scratch/unit.trace" 2>/dev/null || true) >= count)) && { sleep 0.3; return 0; }
    sleep 0.1
  done
  return 1
}
