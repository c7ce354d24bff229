#!/usr/bin/env bash
# The utility's main job, shown on a sample installation: builds the Linux
# program, lays out a program folder as the product's installer leaves it
# (staged databases, libraries, lists and region defaults beside the user's
# own files), runs the utility there as the installer would, and prints what
# the run changed, then the block the run appended to its log.
#   demo.sh [SCENARIO]   first-install (default) or old-user-copy
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scenario=${1:-first-install}

scripts/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target kelmdbconv kelm_sample >/dev/null

demo=$root/build/demo/$scenario
rm -rf "$demo"
program="$demo/KELM 2D"
read -r region reset < <(build/native/kelm_sample make "$program" "$scenario")
cp build/native/kelmdbconv "$program/"
build/native/kelm_sample snapshot "$program" >"$demo/before.txt"

echo "Sample installation: $program"
echo "Running: kelmdbconv $region $reset   (region index, reset flag)"
rc=0
(cd "$program" && ./kelmdbconv "$region" "$reset") || rc=$?
echo "Exit code: $rc"
echo

build/native/kelm_sample snapshot "$program" "$(realpath "$program")/" >"$demo/after.txt"
build/native/kelm_sample report "$demo/before.txt" "$demo/after.txt"
echo
echo "The settings file afterwards:"
sed 's/\r$//; s/^/  /' "$program/kelm2dw.ini"
echo
echo "The run's log, $program/kelmdbconv.log:"
sed 's/\r$//; s/^/  /' "$program/kelmdbconv.log"
