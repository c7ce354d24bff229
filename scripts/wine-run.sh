#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests.
# Wine's server outlives the program and would hold the caller's pipes
# open, so the program's output goes to a file that is printed afterwards.
# Usage: wine-run.sh program.exe [arguments...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
: "${KELM_WINEPREFIX:=$here/../build/windows/wineprefix}"
export WINEPREFIX="$KELM_WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# Windows that the program creates need a display: a virtual one unless
# there is a real one.
launcher=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  launcher=(xvfb-run -a)
fi
# The server and Wine's desktop process would outlive the virtual display,
# so each run stops them before the display goes.
out=$(mktemp)
timeout "${KELM_WINE_TIMEOUT:-600}" "${launcher[@]}" \
  sh -c 'wine "$@"; rc=$?; wineserver -k 2>/dev/null; exit $rc' wine-run "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
