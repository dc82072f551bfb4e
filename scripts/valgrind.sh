#!/usr/bin/env bash
# Runs every test program of the normal build under valgrind's memcheck, one after the
# other; any memory error, or a leak that valgrind calls definite, fails the run.
# Programs the tests start (nxr4-sim, nxr4cal) run natively; children forked by a test
# program itself are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test
command -v valgrind >/dev/null || apt-get install -y -qq valgrind >/dev/null
dir=$(bash scripts/build.sh | tail -n 1)

source scripts/lib/test-env.sh

failed=0
# One program under memcheck; its name, then the command.
check() {
  local name=$1 log="$dir/valgrind-$1.log" start=$SECONDS result
  shift
  # Leaks are judged from the program's own report: a child forked by a test loses the
  # other threads' stacks and would report their memory as lost.
  if valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
      --suppressions=scripts/valgrind.supp --child-silent-after-fork=yes \
      --errors-for-leak-kinds=none --show-leak-kinds=definite --track-origins=yes \
      --log-file="$log" "$@" >"$log.out" 2>&1; then
    result=ok
  else
    result="FAILED (exit $?)"
    failed=1
  fi
  if grep -q 'definitely lost: [1-9]' "$log"; then
    result="LEAK"
    failed=1
  fi
  printf '%-28s %-16s %4d s  %s\n' "$name" "$result" $((SECONDS - start)) \
    "$(grep -h 'ERROR SUMMARY' "$log" | tail -n 1 | sed 's/==[0-9]*== //')"
}

for program in $(find "$dir/tests" -type f -executable -name '*_tests' | sort); do
  check "$(basename "$program")" "$program"
done
check fuzz_corpus "$dir/tests/fuzz/fuzz_replay" tests/fuzz/corpus
exit "$failed"
