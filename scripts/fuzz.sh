#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan), writes their seed
# corpora and runs each target for a bounded time.
#
#   scripts/fuzz.sh [seconds per target] [target...]
#
# The time comes from the first argument, else from KELM_FUZZ_SECONDS, else
# 10 seconds. Without target names every fuzz/*_fuzz.cpp target runs.
# The targets run side by side, each on one core. Each keeps a working
# corpus in build/fuzz/fuzz-run/corpus/<target> between runs; an input that
# makes it fail is saved in build/fuzz/fuzz-run/crashes/ and its log in
# build/fuzz/fuzz-run/logs/.
# Prints the executions per target and whether it crashed; exits non-zero
# when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${KELM_FUZZ_SECONDS:-10}
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

echo "== building the fuzz targets"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

bin="$root/build/fuzz/fuzz"
run="$root/build/fuzz/fuzz-run"
rm -rf "$run/seeds" "$run/tmp"
mkdir -p "$run/corpus" "$run/crashes" "$run/logs" "$run/tmp"
"$bin/make_seeds" "$run/seeds"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("$name")
  done
fi

# Scratch folders go to a folder of this run, in memory when the system has
# /dev/shm (the targets write and remove files for every input), and are
# removed at the end, also those of a target stopped by a crash.
scratch="$run/tmp"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=$(mktemp -d /dev/shm/kelm-fuzz.XXXXXX)
fi
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

# Runs one target; its exit status goes to logs/<target>.status.
run_target() {
  local target=$1
  local corpus="$run/corpus/$target"
  local log="$run/logs/$target.log"
  mkdir -p "$corpus"
  local args=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1
              -artifact_prefix="$run/crashes/$target-")
  [ -f "$run/seeds/$target.dict" ] && args+=(-dict="$run/seeds/$target.dict")
  local seeds=()
  [ -d "$run/seeds/$target" ] && seeds=("$run/seeds/$target")
  local status=0
  "$bin/$target" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
  echo "$status" >"$run/logs/$target.status"
}

echo "== running ${#targets[@]} targets for $seconds s each"
rm -f "$run"/logs/*.status
for target in "${targets[@]}"; do
  run_target "$target" &
done
wait

failed=0
echo "== summary ($seconds s per target)"
for target in "${targets[@]}"; do
  log="$run/logs/$target.log"
  status=$(cat "$run/logs/$target.status" 2>/dev/null || echo "?")
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" != 0 ]; then
    failed=1
    outcome="CRASHED (exit $status; see $log)"
  else
    outcome="no crash"
  fi
  printf '%-24s %12s executions  %s\n' "$target" "${execs:-?}" "$outcome"
  if [ "$status" != 0 ]; then
    grep -E "^(==[0-9]+==ERROR|==== fuzz check failed|SUMMARY)" "$log" | head -n 5 | sed 's/^/    /' || true
  fi
done
exit "$failed"
