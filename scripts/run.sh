#!/usr/bin/env bash
# Sets up, builds and starts the tool.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=$(bash scripts/build.sh | tail -n 1)

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "nxr4cal: no display. Run it under a virtual one:  xvfb-run -a bash scripts/run.sh" >&2
  exit 2
fi
exec "$dir/app/nxr4cal"
