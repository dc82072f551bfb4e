#!/usr/bin/env bash
# Sets up, builds and runs every test: the Linux programs, and the Windows programs
# cross-built with MinGW-w64 and run under Wine against the Linux nxr4-sim.
# With --sanitize: the Linux suite under ASan + UBSan (the Windows one is not run again),
# then each fuzz target for a few seconds from its kept corpus (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test
windows=
if [[ "${1:-}" != "--sanitize" ]]; then
  windows=$PWD/$(bash scripts/build-windows.sh | tail -n 1)
  export NXR4_WINDOWS_BUILD=$windows
fi
dir=$(bash scripts/build.sh "$@" | tail -n 1)

source scripts/lib/test-env.sh

status=0
# The Wine programs' tests after the rest: Wine holds and reopens the pseudo-terminals of
# simulated units, and a number freed by one test is soon another's.
ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$(nproc)" -LE '^wine$' || status=$?
# Wine now and then ends a program without a word while many prefixes start at once: a
# failed Wine test runs once more, and its first failure stays in the log.
ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$(nproc)" -L '^wine$' \
  --repeat until-pass:2 || status=$?
if [[ -n "$windows" ]]; then
  NXR4_SIM=$PWD/$dir/sim/nxr4-sim \
    ctest --test-dir "$windows" --output-on-failure --timeout 300 -j "$(nproc)" \
    --repeat until-pass:2 || status=$?
  (source tests/win/wine-tmp.sh && wine_prefix "$windows/wineprefix" && wineserver -k 2>/dev/null) ||
    true
fi
if [[ "${1:-}" == "--sanitize" ]]; then
  # Short: the kept corpus is replayed in full by the suite; this finds what a change
  # broke near it. Longer runs are scripts/fuzz.sh's own.
  bash scripts/fuzz.sh all "${NXR4_FUZZ_SECONDS:-5}" || status=$?
fi
bash scripts/check-format.sh || status=$?
exit "$status"
