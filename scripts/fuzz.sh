#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs each
# asked for the given seconds (default 600) on a scratch copy of its kept corpus
# tests/fuzz/corpus/TARGET, one after the other.
#   scripts/fuzz.sh [TARGET|all] [seconds] [extra libFuzzer options...]
# TARGET: exchange, since, url, netrx, netport or backup (default all). A number first is the
# seconds for all. New inputs go to build-fuzz/corpus/TARGET, findings to
# build-fuzz/findings/TARGET; docs/fuzz.md says how to take them into the kept corpus.
# Exits 1 when any target found something, after running the others.
set -euo pipefail
cd "$(dirname "$0")/.."

all=(exchange since url netrx netport backup)
which=all
if [[ $# -gt 0 && ! "$1" =~ ^[0-9]+$ ]]; then
  which=$1
  shift
fi
seconds=${1:-600}
shift || true
if [[ "$which" == all ]]; then
  targets=("${all[@]}")
elif [[ " ${all[*]} " == *" $which "* ]]; then
  targets=("$which")
else
  echo "fuzz.sh: no target '$which' (one of: ${all[*]}, all)" >&2
  exit 2
fi

# The longest input each target looks at in full; the exchange script reads a few hundred
# bytes, a backup file as backup writes it is some 300.
declare -A max_len=([exchange]=512 [since]=64 [url]=300 [netrx]=4096 [netport]=4096 [backup]=2048)

bash scripts/setup.sh --test
dir=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNXR4_FUZZ=ON -DNXR4_SANITIZE=ON -DNXR4_BUILD_BENCH=OFF -DNXR4_WERROR=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]/%/_fuzzer}"

source scripts/lib/test-env.sh
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/fuzz/lsan.supp}

status=0
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t"
  cp -n tests/fuzz/corpus/"$t"/* "$dir/corpus/$t/"
  echo "== $t: ${seconds} s" >&2
  "$dir/tests/fuzz/${t}_fuzzer" -max_total_time="$seconds" -max_len="${max_len[$t]}" \
    -timeout=10 -artifact_prefix="$dir/findings/$t/" -print_final_stats=1 "$@" \
    "$dir/corpus/$t" || {
    status=1
    echo "fuzz.sh: $t found something; the input is in $dir/findings/$t/" >&2
  }
done
exit "$status"
