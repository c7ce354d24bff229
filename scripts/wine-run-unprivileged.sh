#!/usr/bin/env bash
# Runs a Windows test program under Wine as an unprivileged user, for the
# cases that need Windows to refuse writes to read-only files: Wine run as
# root does not refuse them. The user keeps a Wine prefix for each width
# (~/.wine-kelm32, ~/.wine-kelm64).
# Usage: wine-run-unprivileged.sh program.exe [arguments...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine-tools.sh"
user=kelmtest
exe=$1
shift
if [ "$(id -u)" -ne 0 ]; then
  # Already unprivileged: run directly.
  exec "$here/wine-run.sh" "$exe" "$@"
fi
width=$(pe_width "$exe") || { echo "wine-run-unprivileged.sh: not a PE32 or PE32+ Windows program: $exe" >&2; exit 2; }
id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
# The build folder may not be readable by the user: copy the program out.
work=$(mktemp -d /tmp/kelm-unpriv.XXXXXX)
cp "$exe" "$here/wine-run.sh" "$here/wine-tools.sh" "$work/"
chmod 755 "$work" "$work"/*
chown -R "$user" "$work"
out=$(mktemp)
runuser -u "$user" -- env HOME="$home" KELM_WINEPREFIX="$home/.wine-kelm$width" \
  "$work/wine-run.sh" "$work/$(basename "$exe")" "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -rf "$out" "$work"
exit $rc
