#!/usr/bin/env bash
# Builds the exchange fuzzer with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs it
# for the given seconds (default 600) on a scratch copy of the kept corpus.
#   scripts/fuzz.sh [seconds] [extra libFuzzer options...]
# New inputs go to build-fuzz/corpus; findings to build-fuzz/findings. To refresh the kept
# corpus: build-fuzz/tests/fuzz/exchange_fuzzer -merge=1 <empty dir> build-fuzz/corpus
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true

bash scripts/setup.sh --test
dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNXR4_FUZZ=ON -DNXR4_SANITIZE=ON -DNXR4_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target exchange_fuzzer -j2

mkdir -p "$dir/corpus" "$dir/findings"
cp -n tests/fuzz/corpus/* "$dir/corpus/"
source scripts/lib/test-env.sh
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp}

"$dir/tests/fuzz/exchange_fuzzer" -max_total_time="$seconds" -max_len=512 -timeout=10 \
  -artifact_prefix="$dir/findings/" -print_final_stats=1 "$@" "$dir/corpus"
