#!/usr/bin/env bash
# Runs a Windows program under Wine for the tests: a PE32 program under
# Wine's 32-bit loader, a PE32+ one under its 64-bit loader, each width in a
# prefix of its own (build/windows/wineprefix, build/windows64/wineprefix;
# KELM_WINEPREFIX names another).
# Wine's server outlives the program and would hold the caller's pipes
# open, so the program's output goes to a file that is printed afterwards.
# Usage: wine-run.sh program.exe [arguments...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-tools.sh"
[ $# -ge 1 ] || { echo "usage: wine-run.sh program.exe [arguments...]" >&2; exit 2; }
width=$(pe_width "$1") || { echo "wine-run.sh: not a PE32 or PE32+ Windows program: $1" >&2; exit 2; }
case $width in
  32) : "${KELM_WINEPREFIX:=$here/../build/windows/wineprefix}" ;;
  64) : "${KELM_WINEPREFIX:=$here/../build/windows64/wineprefix}" ;;
esac
loader=$(wine_loader "$width")
export WINELOADER="$loader"
server=$(wine_server "$width")
# Wine takes WINESERVER as a path; a server found only on PATH is left to it.
if [ "$server" != wineserver ]; then
  export WINESERVER="$server"
fi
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
  sh -c '"$WINELOADER" "$@"; rc=$?; "${WINESERVER:-wineserver}" -k 2>/dev/null; exit $rc' wine-run "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
