#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, made on first use.
# Usage: wine-run.sh PREFIX PROGRAM.exe [ARG...]
#
# The first Wine process of a prefix starts the wineserver and Wine's services, which keep
# that process's standard output open for as long as they live: a caller reading through a
# pipe would wait for ever. So the server and services are started here first, with their
# output elsewhere, and kept alive for a while between programs.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [[ ! -f "$prefix/system.reg" ]]; then
    wineboot --init >"$prefix.log" 2>&1 </dev/null 9>&- || true
  fi
  # A server of our own that outlives each program by a minute; started with its output
  # away from ours.
  setsid wineserver -p60 >>"$prefix.log" 2>&1 </dev/null 9>&- || true
  wine cmd /c exit >>"$prefix.log" 2>&1 </dev/null 9>&- || true
) 9>"$prefix.lock"

exec wine "$@"
