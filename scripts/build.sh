#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize). With --tool only the
# programs are configured, not the tests and benchmarks (what scripts/run.sh needs, without
# the test packages). Targets given after the options are built alone, with what they need;
# without any, everything is built.
# Usage: build.sh [--sanitize] [--tool] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
args=(-DNXR4_WERROR=ON -DNXR4_BUILD_TESTS=ON -DNXR4_BUILD_BENCH=ON)
if [[ "${1:-}" == "--sanitize" ]]; then
  shift
  dir=build-asan
  args+=(-DNXR4_SANITIZE=ON -DNXR4_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
if [[ "${1:-}" == "--tool" ]]; then
  shift
  args+=(-DNXR4_BUILD_TESTS=OFF -DNXR4_BUILD_BENCH=OFF)
fi
# The Windows build whose programs the tests run under Wine (scripts/test.sh).
if [[ -n "${NXR4_WINDOWS_BUILD:-}" ]]; then
  args+=(-DNXR4_WINDOWS_BUILD="$NXR4_WINDOWS_BUILD")
fi
targets=()
if (($# > 0)); then
  targets=(--target "$@")
fi

cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
echo "$dir"
