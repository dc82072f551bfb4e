#!/usr/bin/env bash
# Starts the real tool on a virtual display and saves its window as docs/window.png.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=$(bash scripts/build.sh --tool nxr4cal | tail -n 1)
out=${1:-docs/window.png}
source scripts/lib/session.sh

start_xvfb
private_runtime
start_tool_on_display "$dir/app/nxr4cal"
capture_window "$out"
identify -format '%f (%wx%h)\n' "$out"
