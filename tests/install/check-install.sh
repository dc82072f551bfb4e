#!/usr/bin/env bash
# Installs a build under /usr in a scratch DESTDIR and checks what lands there.
# Usage: check-install.sh BUILD_DIR DESKTOP_FILE_VALIDATE APPSTREAMCLI VERSION
set -uo pipefail
build=$1
validate=$2
appstreamcli=$3
version=$4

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
  "usr/share/doc/nxr4cal/changelog.Debian.gz 644"
  "usr/share/doc/nxr4cal/changelog.gz 644"
  "usr/share/doc/nxr4cal/copyright 644"
  "usr/share/icons/hicolor/256x256/apps/nxr4cal.png 644"
  "usr/share/icons/hicolor/48x48/apps/nxr4cal.png 644"
  "usr/share/icons/hicolor/scalable/apps/nxr4cal.svg 644"
  "usr/share/man/man1/nxr4-sim.1.gz 644"
  "usr/share/man/man1/nxr4cal.1.gz 644"
  "usr/share/man/man1/nxr4ctl.1.gz 644"
  "usr/share/metainfo/io.github.nxr4cal.nxr4cal.metainfo.xml 644"
  "usr/share/nxr4cal/schema.sql 644"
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

# Every installed program has its manual page, gzipped without a time stamp (the package
# stays reproducible), rendered by man without a warning, with a NAME line that whatis and
# apropos can index.
for file in "$root"/usr/bin/*; do
  [[ -f "$file" ]] || continue
  bin=$(basename "$file")
  page="$root/usr/share/man/man1/$bin.1.gz"
  if [[ ! -f "$page" ]]; then
    fail "$bin has no manual page"
    continue
  fi
  gzip -t "$page" || fail "${page#"$root"/} is not gzip"
  [[ $(od -An -tu1 -j4 -N4 "$page" | tr -d ' ') == 0000 ]] || fail "${page#"$root"/} has a time stamp"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "man warns about ${page#"$root"/}: $warnings"
  whatis=$(lexgrog "$page" 2>&1)
  [[ "$whatis" == *": \"$bin - "* ]] || fail "${page#"$root"/} has no NAME line for $bin: $whatis"
done

# Each program's --help and its page's OPTIONS name the same long options (roff writes - as
# \-): nothing the help offers is missing from the page, nothing the page lists is unknown.
long_options() { grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u; }
for bin in nxr4-sim nxr4cal; do
  exe="$root/usr/bin/$bin"
  page="$root/usr/share/man/man1/$bin.1.gz"
  [[ -x "$exe" && -f "$page" ]] || continue
  help=$("$exe" --help 2>/dev/null | long_options)
  listed=$(zcat "$page" | sed -n '/^\.SH OPTIONS/,/^\.SH /p' | sed 's/\\-/-/g' | long_options)
  [[ -n "$listed" ]] || fail "$bin's page lists no options"
  missing=$(LC_ALL=C comm -23 <(echo "$help") <(echo "$listed"))
  [[ -z "$missing" ]] || fail "$bin --help has options its page lacks:" $missing
  unknown=$(LC_ALL=C comm -13 <(echo "$help") <(echo "$listed"))
  [[ -z "$unknown" ]] || fail "$bin's page lists options --help lacks:" $unknown
  said=$("$exe" --version 2>/dev/null)
  [[ "$said" == "$bin $version" ]] || fail "$bin --version says '$said'"
done

# nxr4ctl's page lists its options with its commands: every long option --help names is in it.
for bin in nxr4ctl; do
  program="$root/usr/bin/$bin"
  page="$root/usr/share/man/man1/$bin.1.gz"
  [[ -x "$program" && -f "$page" ]] || continue
  missing=$(LC_ALL=C comm -23 <(env -u DISPLAY "$program" --help | long_options) \
    <(zcat "$page" | sed 's/\\-/-/g' | long_options))
  [[ -z "$missing" ]] || fail "$bin --help has options its page lacks:" $missing
done

metainfo="$root/usr/share/metainfo/io.github.nxr4cal.nxr4cal.metainfo.xml"
if [[ -f "$metainfo" ]]; then
  "$appstreamcli" validate --no-net "$metainfo" >&2 || fail "appstreamcli rejects the metainfo"
  # id, launchable, provided programs and releases, one per line.
  facts=$(python3 - "$metainfo" <<'PY'
import sys
import xml.etree.ElementTree as ET
c = ET.parse(sys.argv[1]).getroot()
print("id", c.findtext("id"))
for e in c.iterfind("launchable[@type='desktop-id']"):
    print("launchable", e.text)
for e in c.iterfind("provides/binary"):
    print("binary", e.text)
for e in c.iterfind("releases/release"):
    print("release", e.get("version"))
PY
  ) || fail "the metainfo is not XML python3 can read"
  [[ "$(sed -n 's/^id //p' <<<"$facts")" == io.github.nxr4cal.nxr4cal ]] ||
    fail "the metainfo's id is not its file's name"
  launchables=$(sed -n 's/^launchable //p' <<<"$facts")
  [[ -n "$launchables" ]] || fail "the metainfo names no launchable"
  for id in $launchables; do
    [[ -f "$root/usr/share/applications/$id" ]] || fail "launchable $id is not an installed entry"
  done
  for bin in $(sed -n 's/^binary //p' <<<"$facts"); do
    [[ -x "$root/usr/bin/$bin" ]] || fail "the metainfo provides $bin, which is not installed"
  done
  newest=$(sed -n 's/^release //p' <<<"$facts" | head -n 1)
  [[ "$newest" == "$version" ]] || fail "the metainfo's newest release is '$newest', not $version"
fi

# The changelog's newest release is this version.
changelog="$root/usr/share/doc/nxr4cal/changelog.gz"
if [[ -f "$changelog" ]]; then
  newest=$(zcat "$changelog" | sed -n 's/^## \[\([^]]*\)\] - .*/\1/p' | head -n 1)
  [[ "$newest" == "$version" ]] || fail "the changelog's newest release is '$newest', not $version"
fi

# The packaging's changelog is one dpkg reads, of this version with a Debian revision.
debian_changelog="$root/usr/share/doc/nxr4cal/changelog.Debian.gz"
if [[ -f "$debian_changelog" ]]; then
  zcat "$debian_changelog" >"$root/changelog.Debian" # the file list is checked by now
  parsed=$(dpkg-parsechangelog -l "$root/changelog.Debian" -S Version 2>&1)
  [[ "$parsed" =~ ^${version//./\\.}-[0-9]+$ ]] ||
    fail "changelog.Debian is not one of $version with a revision: $parsed"
fi

# Debian's machine-readable copyright: its format, and the licence of the repository.
copyright="$root/usr/share/doc/nxr4cal/copyright"
license="$(dirname "$0")/../../LICENSE"
if [[ -f "$copyright" ]]; then
  [[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "copyright is not in the machine-readable format"
  grep -qx 'License: MIT' "$copyright" || fail "copyright names no MIT licence"
  # The licence text, indented, an empty line as " .", from the grant on.
  text=$(sed -n '/^License: MIT$/,$p' "$copyright" | sed -n '/^ /s/^ //p' | sed 's/^\.$//')
  grant=$(sed -n '/^Permission is hereby granted/,$p' "$license")
  [[ "$text" == *"$grant"* ]] || fail "copyright's licence text is not that of LICENSE"
fi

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
