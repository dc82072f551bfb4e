#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix, made on first use.
# Usage: wine-run.sh PREFIX PROGRAM.exe [ARG...]
#
# The first Wine process of a prefix starts the wineserver and Wine's services, which keep
# that process's standard output open for as long as they live: a caller reading through a
# pipe would wait for ever. So the server and services are started here first, with their
# output elsewhere, and kept alive for a while between programs.
#
# A program may ask for simulated units and other COM ports of the prefix, for its run only:
#   NXR4_SIMS       "N [OPTION...]" entries separated by ";": an nxr4-sim with these options
#                   (split at blanks, no quoting) linked as the prefix's COM<N>
#   NXR4_SIM        the Linux nxr4-sim those are started from
#   NXR4_COM_LINKS  "N TARGET" entries separated by ";": COM<N> linked to TARGET, such as a
#                   folder, which Windows refuses to open as a port
# They are there before the program starts and gone after it ends, however it ends; the
# program's exit status is passed on.
#
# Wine's server folder for the prefix, and this script's own, are in PREFIX.tmp
# (wine-tmp.sh).
set -euo pipefail

prefix=$1
shift
mkdir -p "$(dirname "$prefix")"
# shellcheck source=tests/win/wine-tmp.sh
source "$(dirname "$0")/wine-tmp.sh"
wine_prefix "$prefix"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

(
  flock 9
  if [[ ! -f "$prefix/system.reg" ]]; then
    wineboot --init >"$prefix.log" 2>&1 </dev/null 9>&- || true
    # The server writes the registry out when it ends; tests copy the prefix's files.
    wineserver -k >>"$prefix.log" 2>&1 </dev/null 9>&- || true
    wineserver -w >>"$prefix.log" 2>&1 </dev/null 9>&- || true
  fi
  # A server of our own that outlives each program by a minute; started with its output
  # away from ours.
  setsid wineserver -p60 >>"$prefix.log" 2>&1 </dev/null 9>&- || true
  wine cmd /c exit >>"$prefix.log" 2>&1 </dev/null 9>&- || true
) 9>"$prefix.lock"

if [[ -z "${NXR4_SIMS:-}" && -z "${NXR4_COM_LINKS:-}" ]]; then
  exec wine "$@"
fi

fail() {
  echo "wine-run.sh: $*" >&2
  exit 2
}

dosdevices=$prefix/dosdevices
work=$(mktemp -d "$TMPDIR/nxr4-wine-run.XXXXXX")
sims=()  # "pid N" of each unit
links=() # the links made here

# shellcheck disable=SC2317  # run by the EXIT trap
stop_units() {
  local entry pid link
  for entry in "${sims[@]}"; do
    kill -TERM "${entry%% *}" 2>/dev/null || true
  done
  # Each removes its own link on the way out; one that does not end in time is killed.
  for entry in "${sims[@]}"; do
    pid=${entry%% *}
    for _ in {1..100}; do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    link=$dosdevices/com${entry#* }
    if [[ -L $link && ! -e $link ]]; then rm -f "$link"; fi
  done
  for link in "${links[@]}"; do
    rm -f "$link"
  done
  rm -rf "$work"
}
trap stop_units EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

com_number() {
  [[ $1 =~ ^[1-9][0-9]*$ ]] || fail "$2: '$3' does not start with a COM number"
}

IFS=';' read -ra entries <<<"${NXR4_COM_LINKS:-}"
for entry in "${entries[@]}"; do
  read -r n target <<<"$entry" || true
  [[ -n ${n:-} ]] || continue
  com_number "$n" NXR4_COM_LINKS "$entry"
  [[ -n ${target:-} ]] || fail "NXR4_COM_LINKS: '$entry' names no target"
  link=$dosdevices/com$n
  # The same link left by a run that was killed outright is taken over.
  if [[ -L $link && "$(readlink "$link")" == "$target" ]]; then rm -f "$link"; fi
  [[ ! -e $link && ! -L $link ]] || fail "NXR4_COM_LINKS: $link is already there"
  ln -s "$target" "$link"
  links+=("$link")
done

if [[ -n "${NXR4_SIMS:-}" ]]; then
  [[ -n "${NXR4_SIM:-}" ]] ||
    fail "NXR4_SIMS asks for simulated units: set NXR4_SIM to the Linux build's nxr4-sim"
  [[ -x "$NXR4_SIM" ]] || fail "NXR4_SIM: $NXR4_SIM is not an executable"
fi
IFS=';' read -ra entries <<<"${NXR4_SIMS:-}"
for entry in "${entries[@]}"; do
  read -ra words <<<"$entry" || true
  ((${#words[@]} > 0)) || continue
  n=${words[0]}
  com_number "$n" NXR4_SIMS "$entry"
  link=$dosdevices/com$n
  # Left by a unit that was killed outright, pointing at a pseudo-terminal long gone.
  if [[ -L $link && ! -e $link ]]; then rm -f "$link"; fi
  # The units' own port map is this run's, so the user's is never touched.
  XDG_CONFIG_HOME=$work "$NXR4_SIM" --com "$n" --link "$link" "${words[@]:1}" \
    >"$work/com$n.log" 2>&1 </dev/null &
  sims+=("$! $n")
done

# Ready once each has said where it is linked; one that ended instead says why.
deadline=$((SECONDS + 20))
for entry in "${sims[@]}"; do
  pid=${entry%% *}
  n=${entry#* }
  until grep -q " linked as COM$n " "$work/com$n.log" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then
      cat "$work/com$n.log" >&2
      fail "the unit for COM$n did not start"
    fi
    ((SECONDS < deadline)) || fail "the unit for COM$n was not ready in time"
    sleep 0.05
  done
done

status=0
wine "$@" || status=$?
exit "$status"
