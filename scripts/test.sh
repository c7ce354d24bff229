#!/usr/bin/env bash
# Builds both programs and runs every test: the native suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows suite under
# Wine (its read-only cases as an unprivileged user), and the end-to-end runs
# of both programs. Installs whatever a fresh Debian 12 machine lacks.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

stop_wine() {
  WINEPREFIX="$root/build/windows/wineprefix" wineserver -k 2>/dev/null || true
  if id kelmtest >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
    home=$(getent passwd kelmtest | cut -d: -f6)
    runuser -u kelmtest -- env WINEPREFIX="$home/.wine-kelm" wineserver -k 2>/dev/null || true
  fi
}
trap stop_wine EXIT

echo "== installing what is missing"
scripts/install-deps.sh

jobs=$(nproc)

echo "== native build and tests"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"
scripts/e2e.sh native

echo "== Windows build and tests (under Wine)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
ctest --preset windows
scripts/e2e.sh windows
scripts/e2e.sh compare

echo "== all tests passed"
