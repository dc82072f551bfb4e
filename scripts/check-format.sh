#!/usr/bin/env bash
# Fails when a C++ source of the tree differs from .clang-format, naming the files. The
# version is Debian 12's clang-format (14), which scripts/setup.sh --test installs.
# Usage: check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
  clang-format -i "${files[@]}"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
