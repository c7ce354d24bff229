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
out=$(mktemp)
timeout "${KELM_WINE_TIMEOUT:-600}" wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
