#!/usr/bin/env bash
# Time from start to the window painted, and peak RSS: the tool against the same window
# on bare Qt, run alternately in one go. Usage: bench/app/startup.sh [runs] (default 20).
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=${1:-20}
dir=$(bash scripts/build.sh | tail -n 1)

source scripts/lib/xvfb.sh
scratch=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

platform=offscreen
if command -v Xvfb >/dev/null; then
  xvfb_start "$scratch"
  platform=xcb
fi
export QT_QPA_PLATFORM=$platform
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

python3 - "$runs" "$platform" "$dir/bench/app/bench_start_nxr4cal" "$dir/bench/app/bench_start_bare" <<'PY'
import os, statistics, subprocess, sys, time

runs, platform, tool, bare = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]

def once(program):
    start = time.monotonic()
    child = subprocess.Popen([program], stdout=subprocess.PIPE)
    line = child.stdout.readline()
    shown = time.monotonic() - start
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if line.strip() != b"shown" or child.returncode != 0:
        sys.exit(f"{program}: no window (status {child.returncode})")
    return shown * 1000.0, usage.ru_maxrss / 1024.0

once(tool), once(bare)  # warm the file cache
results = {tool: [], bare: []}
for _ in range(runs):
    for program in (tool, bare):
        results[program].append(once(program))

def summary(program):
    times = [t for t, _ in results[program]]
    rss = [r for _, r in results[program]]
    return statistics.median(times), min(times), statistics.median(rss)

t_tool, min_tool, rss_tool = summary(tool)
t_bare, min_bare, rss_bare = summary(bare)
print(f"platform {platform}, {runs} runs each, alternating")
print(f"{'':10} {'shown (median)':>15} {'shown (min)':>12} {'peak RSS (median)':>18}")
print(f"{'nxr4cal':10} {t_tool:12.1f} ms {min_tool:9.1f} ms {rss_tool:15.1f} MiB")
print(f"{'bare Qt':10} {t_bare:12.1f} ms {min_bare:9.1f} ms {rss_bare:15.1f} MiB")
print(f"ratio      {t_tool / t_bare:12.2f} x {min_tool / min_bare:10.2f} x {rss_tool / rss_bare:16.2f} x")
PY
