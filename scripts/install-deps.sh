#!/usr/bin/env bash
# Installs what the builds and tests need on a fresh Debian 12 machine.
# Safe to run again: it installs only what is missing.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# The 32-bit Windows build runs under 32-bit Wine (wine32:i386); the 64-bit
# build, which the tests use where 32-bit programs do not run, under 64-bit
# Wine (wine64). libxxhash-dev gives the header of the content hashes,
# which every build compiles in. python3-jsonschema validates the restore
# tool's JSON output against schemas/ in the tests.
for p in cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev \
         libbenchmark-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 \
         xvfb xauth file python3 python3-jsonschema libxxhash-dev; do
  have "$p" || need+=("$p")
done
have wine32:i386 || need+=(wine32:i386)

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${need[@]}"
