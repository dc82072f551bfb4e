#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize). Targets given after
# the option are built alone, with what they need; without any, everything is built.
# Usage: build.sh [--sanitize] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DNXR4_WERROR=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
  shift
  dir=build-asan
  args+=(-DNXR4_SANITIZE=ON -DNXR4_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
targets=()
if (($# > 0)); then
  targets=(--target "$@")
fi

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
echo "$dir"
