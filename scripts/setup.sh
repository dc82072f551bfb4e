#!/usr/bin/env bash
# Installs the Debian packages the build and the run need; with --test also what the tests,
# benchmarks, packaging checks and the Windows build and its packages (MinGW-w64, Wine,
# wixl) need.
# Quick when everything is already there: apt is only called for what is missing.
# Usage: setup.sh [--test]
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config scdoc
  qt6-base-dev qt6-base-dev-tools libqt6widgets6 libqt6network6 qt6-qpa-plugins
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libgl-dev libxkbcommon-dev libxcb1-dev libsimdjson-dev nlohmann-json3-dev libssl-dev libpq-dev
  libhpdf-dev # the certificate's PDF
  fonts-ipafont-gothic
  xvfb xdotool x11-utils imagemagick
)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev googletest
    openbox libxcb-xtest0-dev
    at-spi2-core python3-pyatspi dbus-daemon dbus-bin
    python3 python3-serial ser2net
    postgresql # the throwaway clusters of the central record's tests
    clang libclang-rt-14-dev clang-format
    desktop-file-utils librsvg2-bin
    appstream lintian devscripts
    g++-mingw-w64-x86-64-posix wine wine64
    wixl
    dpkg-dev # apt-get source unpacks the C libraries the Windows build cross-builds
    poppler-utils # pdftotext, pdffonts and pdftoppm read the certificates back
    locales # the ja_JP source from which the window tests build a locale of their own
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
