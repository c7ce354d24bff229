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
# The Windows programs are PE32 for Intel 80386 and need no MinGW DLL.
for exe in build/windows/kelmdbconv.exe build/windows/kelm_tests.exe; do
  file "$exe" | grep -q 'PE32 executable.*Intel 80386' || { echo "not PE32 for Intel 80386: $exe"; exit 1; }
  if i686-w64-mingw32-objdump -p "$exe" | grep -i 'DLL Name' | grep -qiE 'libgcc|libstdc|libwinpthread'; then
    echo "needs a MinGW DLL: $exe"
    exit 1
  fi
done
file build/windows/kelmdbconv.exe | grep -q '(GUI)' || { echo "kelmdbconv.exe is not a GUI program"; exit 1; }
ctest --preset windows
scripts/e2e.sh windows
scripts/e2e.sh compare

echo "== fuzz targets, a short bounded run each"
scripts/fuzz.sh "${KELM_FUZZ_SECONDS:-10}"

echo "== all tests passed"
