#!/usr/bin/env bash
# Builds the Debian package from a fresh build-deb/ folder and prints the .deb's path.
# Maintainer field: $DEB_MAINTAINER, else the git identity of whoever builds it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

maintainer=${DEB_MAINTAINER:-}
if [[ -z "$maintainer" ]]; then
  name=$(git config user.name || true)
  email=$(git config user.email || true)
  if [[ -n "$name" && -n "$email" ]]; then
    maintainer="$name <$email>"
  fi
fi

dir=build-deb
rm -rf "$dir"
# No tests or benchmarks: only what the package holds is built.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DNXR4_BUILD_TESTS=OFF -DNXR4_BUILD_BENCH=OFF \
  ${maintainer:+"-DNXR4_DEB_MAINTAINER=$maintainer"} >/dev/null
cmake --build "$dir" --parallel "$(nproc)" >&2
(cd "$dir" && cpack -G DEB >&2)

deb=$(find "$dir" -maxdepth 1 -name 'nxr4cal_*.deb' -print -quit)
if [[ -z "$deb" ]]; then
  echo "build-deb: cpack made no package" >&2
  exit 1
fi
realpath "$deb"
