#!/usr/bin/env bash
# Builds nxr4cal-<version>-x64.zip (both programs and the licences, nothing to install, for
# a PC where nobody may install) from the programs of a Windows build and prints its path.
# Options: see windows-files.sh.
set -euo pipefail
# shellcheck source=packaging/windows-files.sh
source "$(dirname "$0")/windows-files.sh"

zip=$output/nxr4cal-$version-x64.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip nxr4cal.exe nxr4ctl.exe LICENSE.txt \
  ipag.ttf IPA_Font_License.txt OpenSSL-LICENSE.txt libpq-COPYRIGHT.txt) ||
  fail "cmake -E tar failed"
echo "$zip"
