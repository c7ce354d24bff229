#!/usr/bin/env bash
# The utility's main job, shown on a sample installation: builds the Linux
# program, lays out a program folder as the product's installer leaves it
# (staged databases, libraries, lists and region defaults beside the user's
# own files), runs the utility there as the installer would, and prints what
# the run changed, the block the run appended to its log, then what
# kelmdbrestore says of the run: its status, what it did to each file, and
# what a restore would do (a dry run, which changes nothing).
#   demo.sh [SCENARIO]   first-install (default) or old-user-copy
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scenario=${1:-first-install}

scripts/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native --target kelmdbconv kelmdbrestore kelm_sample >/dev/null

demo=$root/build/demo/$scenario
rm -rf "$demo"
program="$demo/KELM 2D"
read -r region reset < <(build/native/kelm_sample make "$program" "$scenario")
cp build/native/kelmdbconv build/native/kelmdbrestore "$program/"
build/native/kelm_sample snapshot "$program" >"$demo/before.txt"

echo "Sample installation: $program"
echo "Running: kelmdbconv $region $reset   (region index, reset flag)"
rc=0
(cd "$program" && ./kelmdbconv "$region" "$reset") || rc=$?
echo "Exit code: $rc"
echo

build/native/kelm_sample snapshot "$program" "$(realpath "$program")/" >"$demo/after.txt"
# What changed, file by file (the sections without counts of their own);
# the counts are the run's, from its log's end line.
build/native/kelm_sample report "$demo/before.txt" "$demo/after.txt" | sed -E 's/^([A-Z][^(]*) \([0-9]+\)$/\1:/'
end=$(sed 's/\r$//' "$program/kelmdbconv.log" | grep -E '^[0-9-]+ [0-9:]+ end ' | tail -n 1)
echo
echo "The run's counts, from its log's end line:"
for key in result waiting failed installed replaced merged kept backed_up removed created made_normal waits left skipped; do
  value=$(sed -nE "s/.* $key=([^ ]*).*/\1/p" <<<"$end")
  [[ -z $value ]] || printf '  %s=%s\n' "$key" "$value"
done
echo
echo "The settings file afterwards:"
sed 's/\r$//; s/^/  /' "$program/kelm2dw.ini"
echo
echo "The run's log, $program/kelmdbconv.log:"
sed 's/\r$//; s/^/  /' "$program/kelmdbconv.log"

# What support asks after an update. Each command's exit code is shown; the
# status's is the one an installer reads.
tool() {
  echo
  echo "Running: kelmdbrestore $*"
  local code=0
  (cd "$program" && ./kelmdbrestore "$@") >"$demo/said.txt" || code=$?
  sed 's/^/  /' "$demo/said.txt"
  echo "Exit code: $code"
}
tool status
tool show
tool restore --dry-run
