#!/bin/sh
# nxr4ctl must start where there is no display, and fast: it needs no Qt library at all
# (the window's Core included), neither itself nor through another library; and none of
# the libraries that only some commands need (OpenSSL, a database client), which those
# load when they get there.
set -eu
program=$1
needed=$(readelf -d "$program" | grep NEEDED)
echo "$needed"
echo "$needed" | grep -q 'libc\.so' || { echo "no NEEDED entries read?"; exit 1; }
if echo "$needed" | grep 'libQt6'; then
  echo "nxr4ctl needs Qt"
  exit 1
fi
if ldd "$program" | grep -E 'libQt6|libGL|libX11|libxcb'; then
  echo "nxr4ctl pulls in Qt or display libraries through another library"
  exit 1
fi
if ldd "$program" | grep -E 'libcrypto|libssl|libpq|libgnutls'; then
  echo "nxr4ctl links a library that only some commands need: it would load at every start"
  exit 1
fi
