#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize: the same under ASan + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=$(bash scripts/build.sh "$@" | tail -n 1)

source scripts/lib/test-env.sh

ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$(nproc)"
