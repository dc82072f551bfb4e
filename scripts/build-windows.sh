#!/usr/bin/env bash
# Cross-builds the Windows programs (nxr4ctl.exe and their tests) with MinGW-w64 into
# build-windows/. Targets given are built alone, with what they need.
# Usage: build-windows.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-windows
targets=()
if (($# > 0)); then
  targets=(--target "$@")
fi

# The C libraries for the target, from Debian's source packages; cached in $dir/deps.
deps=$(bash scripts/lib/windows-deps.sh "$dir")
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DNXR4_WERROR=ON -DNXR4_BUILD_BENCH=ON -DNXR4_WINDOWS_DEPS="$deps" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
echo "$dir"
