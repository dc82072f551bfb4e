#!/usr/bin/env bash
# Builds the Windows installer nxr4cal-<version>-x64.msi with wixl from the programs of a
# Windows build and prints its path. Options: see windows-files.sh.
#
# Per machine into Program Files\nxr4cal, with a Start-menu shortcut to the window. The
# shortcut cannot carry the window's caption "NXR4 設定/校正プログラム": a file name holds
# no "/", and wixl 0.101 stops on any character outside ASCII (a segmentation fault in the
# product name, "Invalid byte sequence in conversion input" in the shortcut's, with code
# page 932 or 65001 as well). So it has the English name of the Linux menu entry.
set -euo pipefail
# shellcheck source=packaging/windows-files.sh
source "$(dirname "$0")/windows-files.sh"

command -v wixl >/dev/null ||
  fail "wixl is missing (Debian package wixl; bash scripts/setup.sh --test installs it)"

shortcut="NXR4 Setup and Calibration"
wxs=$root/packaging/nxr4cal.wxs
cp "$wxs" "$root/packaging/nxr4cal.ico" "$stage/"

# A product code of each version's own, the same whenever that version is built: a
# name-based UUID under the upgrade code.
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$wxs")
[[ -n "$upgrade_code" ]] || fail "$wxs has no UpgradeCode"
cat >"$stage/product-code.cmake" <<EOF
string(UUID code NAMESPACE $upgrade_code NAME "nxr4cal $version x64" TYPE SHA1 UPPER)
message("\${code}")
EOF
product_code=$(cmake -P "$stage/product-code.cmake" 2>&1)
[[ "$product_code" =~ ^[0-9A-F-]{36}$ ]] || fail "no product code: $product_code"

msi=$output/nxr4cal-$version-x64.msi
rm -f "$msi"
# wixl takes the files named in the source from the folder it runs in.
(cd "$stage" && wixl --arch x64 -D Version="$version" -D ProductCode="$product_code" \
  -D ShortcutName="$shortcut" -o "$msi" nxr4cal.wxs) >&2 ||
  fail "wixl failed"
echo "$msi"
