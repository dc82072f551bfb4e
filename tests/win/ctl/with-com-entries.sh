#!/bin/sh
# Runs a program under Wine with COM entries of its own in the prefix, as nxr4-sim --link
# makes them: COM57 leads to a device, COM58 nowhere; comx and com0 are no port names.
# Usage: with-com-entries.sh WINE_RUN PREFIX PROGRAM [ARG...]
set -eu
run=$1
prefix=$2
shift 2
"$run" "$prefix" cmd /c exit >/dev/null 2>&1 </dev/null  # the prefix, made on first use
dir=$prefix/dosdevices
trap 'rm -f "$dir/com57" "$dir/com58" "$dir/comx" "$dir/com0"' EXIT
ln -sfn /dev/null "$dir/com57"
ln -sfn /nonexistent/ttyUSB9 "$dir/com58"
ln -sfn /dev/null "$dir/comx"
ln -sfn /dev/null "$dir/com0"
"$run" "$prefix" "$@"
