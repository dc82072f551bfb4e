# Sourced by every script that needs a display of its own (the session of run.sh and
# tour.sh, screenshot-wine.sh, the start-up bench, the Windows tests' with-xvfb.sh).
# xvfb_start FOLDER starts Xvfb on a free display number, sets xvfb_pid and exports
# DISPLAY; FOLDER keeps its display number and output. The caller ends it.
xvfb_start() {
  local folder=$1 _
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" \
    >"$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$folder/display" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -s "$folder/display" ]]; then
    echo "Xvfb gave no display; its output ($folder/xvfb.log):" >&2
    cat "$folder/xvfb.log" >&2
    return 2
  fi
  export DISPLAY=":$(head -n 1 "$folder/display")"
}
