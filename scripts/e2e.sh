#!/usr/bin/env bash
# Runs a built program as the installer would, over each sample
# installation: from a folder whose path has a blank, with the program
# folder as the current folder. Checks the files it leaves, its exit code
# and its log's block, then that a second run changes nothing (the log
# aside, to which each run appends a well-formed block), then that
# `kelmdbrestore restore` puts every file and folder outside the staging
# folders back as they were before the first run: bytes, read-only flag and
# last-write time (the log, the runs folder and temporary files aside): one
# restore for each run that changed something (a run in reset mode replaces
# the region default files again), newest first, until nothing is left.
#   e2e.sh native     the Linux program
#   e2e.sh windows    the 32-bit Windows program, under 32-bit Wine
#   e2e.sh windows64  the 64-bit Windows program, under 64-bit Wine
#   e2e.sh compare [windows|windows64]
#                     the Linux and that Windows program (the 32-bit one
#                     unless named) left the same files (the settings file
#                     aside from how each spells the program folder) and
#                     wrote the same log block (aside from times and that
#                     spelling)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tool=$root/build/native/kelm_sample
out=$root/build/e2e
mkdir -p "$out"
scenarios="first-install old-user-copy"

usage="usage: e2e.sh native|windows|windows64|compare [windows|windows64]"

if [ "${1:-}" = compare ]; then
  other=${2:-windows}
  case "$other" in
    windows|windows64) ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  for s in $scenarios; do
    for side in native "$other"; do
      [ -f "$out/$side-$s.snapshot" ] || { echo "FAIL compare: no $side run of $s to compare (run e2e.sh $side first)"; exit 1; }
    done
    diff -u "$out/native-$s.snapshot" "$out/$other-$s.snapshot"
    [ -f "$out/$other-$s.logblock" ] || { echo "FAIL compare: no $other log block of $s (run e2e.sh $other first)"; exit 1; }
    diff -u "$out/native-$s.logblock" "$out/$other-$s.logblock"
    echo "native and $other runs agree: $s"
  done
  exit 0
fi

build=${1:?$usage}
case "$build" in
  native) program=$root/build/native/kelmdbconv; restorer=$root/build/native/kelmdbrestore ;;
  windows) program=$root/build/windows/kelmdbconv.exe; restorer=$root/build/windows/kelmdbrestore.exe ;;
  windows64) program=$root/build/windows64/kelmdbconv.exe; restorer=$root/build/windows64/kelmdbrestore.exe ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
# A run that fails before it writes leaves no snapshot: an older one must not
# stand in for it in the comparison.
rm -f "$out/$build"-*.snapshot "$out/$build"-*.logblock

run() {  # folder, arguments
  local folder=$1
  shift
  if [ "$build" = native ]; then
    (cd "$folder" && timeout 300 ./kelmdbconv "$@")
  else
    (cd "$folder" && "$root/scripts/wine-run.sh" ./kelmdbconv.exe "$@")
  fi
}

restore() {  # folder; prints what the restore printed into $work/restore.out, gives its exit code
  local folder=$1
  if [ "$build" = native ]; then
    (cd "$folder" && timeout 300 ./kelmdbrestore restore) >"$work/restore.out" 2>&1
  else
    (cd "$folder" && "$root/scripts/wine-run.sh" ./kelmdbrestore.exe restore) >"$work/restore.out" 2>&1
  fi
}

for s in $scenarios; do
  work=$(mktemp -d)
  p="$work/Program Files/KELM 2D"
  read -r region reset < <("$tool" make "$p" "$s")
  cp "$program" "$restorer" "$p/"
  "$tool" states "$p" >"$work/before.states"
  real=$(realpath "$p")
  spellings=("$real/" "Z:$(printf '%s' "$real" | tr / '\\')\\")

  rc=0
  run "$p" "$region" "$reset" || rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL $build $s: exit code $rc"; exit 1; }
  "$tool" check "$p" "$s" >"$work/check.log" 2>&1 || { cat "$work/check.log"; echo "FAIL $build $s"; exit 1; }
  "$tool" snapshot "$p" "${spellings[@]}" >"$out/$build-$s.snapshot"
  "$tool" log "$p" >"$out/$build-$s.logblock" || { echo "FAIL $build $s: the run log"; exit 1; }
  grep -q '^<TIME> end result=done ' "$out/$build-$s.logblock" || { echo "FAIL $build $s: the log block does not end the run"; exit 1; }

  run "$p" "$region" "$reset" || { echo "FAIL $build $s: second run"; exit 1; }
  "$tool" snapshot "$p" "${spellings[@]}" >"$work/second.snapshot"
  diff -u "$out/$build-$s.snapshot" "$work/second.snapshot" || { echo "FAIL $build $s: second run changed files"; exit 1; }
  "$tool" log "$p" >"$work/second.logblock" || { echo "FAIL $build $s: the run log after the second run"; exit 1; }
  blocks=$(grep -c '^[0-9-]* [0-9:]* start ' "$p/kelmdbconv.log" || true)
  [ "$blocks" -eq 2 ] || { echo "FAIL $build $s: $blocks log blocks after two runs"; exit 1; }

  folders=$(find "$p/kelmdbconv.runs" -mindepth 1 -maxdepth 1 -type d | wc -l)
  [ "$folders" -ge 1 ] || { echo "FAIL $build $s: no run folder"; exit 1; }
  for ((i = 1; i <= folders; i++)); do
    rc=0
    restore "$p" || rc=$?
    [ "$rc" -eq 0 ] || { cat "$work/restore.out"; echo "FAIL $build $s: restore $i of $folders gave exit code $rc"; exit 1; }
  done
  rc=0
  restore "$p" || rc=$?
  [ "$rc" -eq 2 ] || { cat "$work/restore.out"; echo "FAIL $build $s: a restore after the last gave $rc, not 2 (nothing to restore)"; exit 1; }
  "$tool" log "$p" >/dev/null || { echo "FAIL $build $s: the log after the restores"; exit 1; }
  "$tool" states "$p" >"$work/restored.states"
  diff -u "$work/before.states" "$work/restored.states" || { echo "FAIL $build $s: the restores left files unlike before the run"; exit 1; }
  rm -rf "$work"
  echo "ok $build $s"
done
