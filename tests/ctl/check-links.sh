#!/bin/sh
# nxr4ctl must start where there is no display: it links no Qt Gui or Widgets, directly or
# through another library.
set -eu
program=$1
needed=$(readelf -d "$program" | grep NEEDED)
echo "$needed"
echo "$needed" | grep -q 'libQt6Core' || { echo "no Qt Core among the libraries?"; exit 1; }
if ldd "$program" | grep -E 'libQt6(Gui|Widgets)|libGL|libX11|libxcb'; then
  echo "nxr4ctl pulls in display libraries"
  exit 1
fi
