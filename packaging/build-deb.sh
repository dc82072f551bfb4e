#!/usr/bin/env bash
# Builds the Debian package from a fresh build-deb/ folder and prints the .deb's path.
# Maintainer field: $DEB_MAINTAINER, else the git identity of whoever builds it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --test

maintainer=${DEB_MAINTAINER:-}
if [[ -z "$maintainer" ]]; then
  name=$(git config user.name || true)
  email=$(git config user.email || true)
  if [[ -n "$name" && -n "$email" ]]; then
    maintainer="$name <$email>"
  fi
fi

# Compiled and linked as Debian builds its packages, hardened: fortify, stack protector,
# RELRO, bind now, PIE. CMake reads CXXFLAGS and LDFLAGS but not CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"

dir=build-deb
rm -rf "$dir"
# No tests or benchmarks: only what the package holds is built. Build type None: the
# flags above alone decide, as in a Debian package build.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DNXR4_BUILD_TESTS=OFF -DNXR4_BUILD_BENCH=OFF \
  ${maintainer:+"-DNXR4_DEB_MAINTAINER=$maintainer"} >/dev/null
cmake --build "$dir" --parallel "$(nproc)" >&2
(cd "$dir" && cpack -G DEB >&2)

deb=$(find "$dir" -maxdepth 1 -name 'nxr4cal_*.deb' -print -quit)
if [[ -z "$deb" ]]; then
  echo "build-deb: cpack made no package" >&2
  exit 1
fi

# The package as a distribution would check it: every program it installs hardened,
# and no lintian error.
contents="$dir/contents"
dpkg-deb -x "$deb" "$contents"
mapfile -t programs < <(find "$contents" -type f -perm -u+x -exec sh -c \
  'head -c 4 "$1" | grep -q "ELF"' _ {} \; -print | sort)
if ((${#programs[@]} == 0)); then
  echo "build-deb: no program in the package" >&2
  exit 1
fi
# Not control-flow protection: Debian 12's C library start files carry no CET marking, so
# no program linked here can have it (docs/packaging.md).
hardening-check --nocfprotection "${programs[@]}" >&2 || {
  echo "build-deb: not hardened" >&2
  exit 1
}
lintian --fail-on error "$deb" >&2 || {
  echo "build-deb: lintian reports errors" >&2
  exit 1
}
realpath "$deb"
