#!/usr/bin/env bash
# Installs a build under /usr in a scratch DESTDIR and checks what lands there.
# Usage: check-install.sh BUILD_DIR DESKTOP_FILE_VALIDATE
set -uo pipefail
build=$1
validate=$2

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null; then
  echo "FAIL: cmake --install" >&2
  exit 1
fi

# Exactly these, with these modes: nothing of the tests, benchmarks or static libraries.
expected=(
  "usr/bin/nxr4-sim 755"
  "usr/bin/nxr4cal 755"
  "usr/bin/nxr4ctl 755"
  "usr/share/applications/nxr4cal.desktop 644"
  "usr/share/icons/hicolor/256x256/apps/nxr4cal.png 644"
  "usr/share/icons/hicolor/48x48/apps/nxr4cal.png 644"
  "usr/share/icons/hicolor/scalable/apps/nxr4cal.svg 644"
)
if ! diff <(printf '%s\n' "${expected[@]}") \
  <(cd "$root" && find . -type f -printf '%P %m\n' | LC_ALL=C sort) >&2; then
  fail "installed files (<) expected, (>) installed"
fi

# A binary in /usr/bin must find its libraries by the system's rules, not a search path of
# the build tree's.
for bin in nxr4cal nxr4ctl nxr4-sim; do
  file="$root/usr/bin/$bin"
  [[ -f "$file" ]] || continue
  if paths=$(readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)'); then
    fail "$bin carries a library search path: $paths"
  fi
done

entry="$root/usr/share/applications/nxr4cal.desktop"
if [[ -f "$entry" ]]; then
  "$validate" "$entry" >&2 || fail "desktop-file-validate rejects the entry"

  # The menu starts Exec's program by PATH, which has /usr/bin.
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  program=${exec_line%% *}
  [[ "$program" == /* ]] || program="/usr/bin/$program"
  [[ -x "$root$program" ]] || fail "Exec= '$exec_line' is not an installed program"

  # The icon theme wants a 48x48 bitmap; the scalable one serves every other size.
  icon=$(sed -n 's/^Icon=//p' "$entry")
  for want in 48x48/apps/"$icon".png scalable/apps/"$icon".svg; do
    [[ -f "$root/usr/share/icons/hicolor/$want" ]] || fail "Icon= '$icon' has no hicolor/$want"
  done
fi

# Each bitmap is the size its folder claims (PNG header: width and height, big-endian).
for png in "$root"/usr/share/icons/hicolor/*x*/apps/*.png; do
  [[ -f "$png" ]] || continue
  folder=$(basename "$(dirname "$(dirname "$png")")")
  read -r w3 w2 w1 w0 h3 h2 h1 h0 < <(od -An -tu1 -j16 -N8 "$png")
  size="$(((w3 << 24) | (w2 << 16) | (w1 << 8) | w0))x$(((h3 << 24) | (h2 << 16) | (h1 << 8) | h0))"
  [[ "$size" == "$folder" ]] || fail "${png#"$root"/} is $size"
done

# The installed simulator runs on its own, away from the build tree.
if [[ -x "$root/usr/bin/nxr4-sim" ]]; then
  if ! help=$("$root/usr/bin/nxr4-sim" --help); then
    fail "installed nxr4-sim --help failed"
  elif ! grep -q -- '--com' <<<"$help"; then
    fail "installed nxr4-sim --help does not list --com"
  fi
fi

# The installed nxr4ctl runs without a display.
if [[ -x "$root/usr/bin/nxr4ctl" ]]; then
  if ! help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/nxr4ctl" --help); then
    fail "installed nxr4ctl --help failed"
  elif ! grep -q -- 'ports \[--probe\]' <<<"$help"; then
    fail "installed nxr4ctl --help does not list ports"
  fi
fi

((failures == 0)) || exit 1
echo "install tree OK: ${#expected[@]} files"
