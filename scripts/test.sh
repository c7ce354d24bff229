#!/usr/bin/env bash
# Builds both programs and runs every test: the native suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (its sweeps over whole runs
# and restores on an evenly spread sample of their points), the same sweeps
# over every point in an optimised build without sanitizers, the Windows
# suite under Wine (its read-only cases as an unprivileged user), the
# end-to-end runs of both programs and a short run of each fuzz target.
# Installs whatever a fresh Debian 12 machine lacks. Exits non-zero on any
# failure, and prints the time each phase took at the end, passed or not.
#
# Where the machine has four cores or more, the three lines of work that do
# not wait on each other run side by side (the native suite, the optimised
# sweeps then the fuzz targets' build, the Windows builds with their suites,
# the second Windows build beside the first one's suite), then the fuzz
# targets run; each line's output is kept in build/test-logs/ and printed
# whole when it ends.
# With fewer cores they run one after the other. KELM_TEST_SERIAL=1 runs
# them one after the other anywhere.
#
# The Windows program ships as a 32-bit (PE32) program. Where this machine
# runs 32-bit x86 programs, its suite and end-to-end runs go under 32-bit
# Wine, and then the same sources built as a 64-bit (PE32+) program go
# through the same under 64-bit Wine, so that the fallback below keeps
# working. Where it does not, the 32-bit programs (not their tests) are still
# built and their format checked, and the 64-bit ones are tested in their
# place.
# KELM_WINDOWS_WIDTH=32 or 64 tests that Windows build only, and fails when
# its Wine does not start.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/wine-tools.sh

want=${KELM_WINDOWS_WIDTH:-}
case "$want" in
  ''|32|64) ;;
  *) echo "KELM_WINDOWS_WIDTH must be 32, 64 or unset, not '$want'" >&2; exit 2 ;;
esac

prefix_folder() {  # width
  if [ "$1" = 32 ]; then echo "$root/build/windows/wineprefix"; else echo "$root/build/windows64/wineprefix"; fi
}

stop_wine() {
  local width prefix home=""
  if id kelmtest >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
    home=$(getent passwd kelmtest | cut -d: -f6)
  fi
  for width in 32 64; do
    for prefix in "$(prefix_folder "$width")"{,-0,-1,-2}; do
      WINEPREFIX="$prefix" "$(wine_server "$width")" -k 2>/dev/null || true
    done
    if [ -n "$home" ]; then
      runuser -u kelmtest -- env WINEPREFIX="$home/.wine-kelm$width" "$(wine_server "$width")" -k 2>/dev/null || true
    fi
  done
}

# Runs a program with --version, time-limited, and prints what it said. bash
# starts it rather than timeout, whose execvp would hand a binary the kernel
# cannot run to the shell as a script: so such a program fails with
# "cannot execute binary file: Exec format error".
run_version() {  # program
  timeout 60 bash -c '"$0" --version' "$1" 2>&1 </dev/null | sed 's/^.*: line 1: //'
}

# Whether Wine's loader of a width starts (--version needs no prefix). When
# it does not, prints what it said.
wine_starts() {  # width
  local loader out
  loader=$(wine_loader "$1")
  if out=$(run_version "$loader") && [[ $out == wine-* ]]; then
    return 0
  fi
  echo "$loader --version failed: $(printf '%s' "${out:-no output}" | tr '\n' ' ')"
  return 1
}

# Whether this machine runs 32-bit x86 programs at all: the 32-bit dynamic
# loader, which 32-bit Wine needs, is run with --version.
runs_32bit_programs() {
  run_version /lib/ld-linux.so.2 >/dev/null
}

# Decides which Windows builds are tested here and prints which and why:
# sets `widths` (32, 64 or "32 64", in the order they are tested), `why` and
# `summary`. Exits when a build that must be tested cannot be: the width
# KELM_WINDOWS_WIDTH asks for does not start under Wine, 32-bit Wine is
# broken on a machine that runs 32-bit programs, or no Wine starts.
choose_windows_widths() {
  local reason32="" reason64=""
  if [ "$want" = 64 ]; then
    widths=64
    why="KELM_WINDOWS_WIDTH=64 asks for the 64-bit build only"
  elif reason32=$(wine_starts 32); then
    if [ "$want" = 32 ]; then
      widths=32
      why="KELM_WINDOWS_WIDTH=32 asks for the 32-bit build only"
    else
      widths="32 64"
      why="this machine runs 32-bit programs; the 64-bit build is tested too, as the fallback for machines that do not"
    fi
  elif [ "$want" = 32 ]; then
    echo "FAIL: KELM_WINDOWS_WIDTH=32 asks for the 32-bit build, but Wine's 32-bit loader does not start: $reason32" >&2
    exit 1
  elif runs_32bit_programs; then
    echo "FAIL: this machine runs 32-bit programs (/lib/ld-linux.so.2 starts), but Wine's 32-bit loader does not: $reason32" >&2
    echo "      Repair 32-bit Wine (wine32:i386), or set KELM_WINDOWS_WIDTH=64 to test the 64-bit build only." >&2
    exit 1
  else
    widths=64
    why="this machine does not run 32-bit programs ($reason32); the 32-bit programs are only built and their format checked"
  fi

  if tests_width 64 && ! reason64=$(wine_starts 64); then
    if tests_width 32; then
      echo "FAIL: Wine's 64-bit loader does not start: $reason64" >&2
      echo "      Repair 64-bit Wine (wine64), or set KELM_WINDOWS_WIDTH=32 to test the 32-bit build only." >&2
    elif [ "$want" = 64 ]; then
      echo "FAIL: KELM_WINDOWS_WIDTH=64 asks for the 64-bit build, but Wine's 64-bit loader does not start: $reason64" >&2
    else
      echo "FAIL: neither Wine starts here, so no Windows build can be tested." >&2
      echo "      32-bit: $reason32" >&2
      echo "      64-bit: $reason64" >&2
    fi
    exit 1
  fi

  case $widths in
    "32 64") summary="the 32-bit build (build/windows) under 32-bit Wine, then the 64-bit build (build/windows64) under 64-bit Wine" ;;
    32) summary="the 32-bit build (build/windows) under 32-bit Wine" ;;
    64) summary="the 64-bit build (build/windows64) under 64-bit Wine" ;;
  esac
  summary="Windows tests run on $summary: $why."
  echo "$summary"
}

# Whether the Windows build of a width is tested here.
tests_width() {  # width
  [[ " $widths " == *" $1 "* ]]
}

# ---- phases, timed ----
phase_names=()
phase_times=()
phase_results=()
print_phase_times() {
  local i
  [ ${#phase_names[@]} -gt 0 ] || return 0
  echo "== time of each phase"
  for i in "${!phase_names[@]}"; do
    printf '  %-48s %6ss  %s\n' "${phase_names[$i]}" "${phase_times[$i]}" "${phase_results[$i]}"
  done
  printf '  %-48s %6ss\n' "whole command" "$((SECONDS - started))"
}
started=$SECONDS
on_exit() {
  local status=$?
  stop_wine
  print_phase_times
  exit "$status"
}
trap on_exit EXIT

# Runs one phase (a shell function or command) and records its time. In a
# line of work that runs beside others, the times go to a file the main
# shell reads back.
times_file=""
phase() {  # name, command...
  local name=$1 t0=$SECONDS status=0
  shift
  echo "== $name"
  "$@" || status=$?
  local result=passed
  [ "$status" -eq 0 ] || result="FAILED ($status)"
  if [ -n "$times_file" ]; then
    printf '%s\t%s\t%s\n' "$name" "$((SECONDS - t0))" "$result" >>"$times_file"
  else
    phase_names+=("$name"); phase_times+=("$((SECONDS - t0))"); phase_results+=("$result")
  fi
  return "$status"
}

jobs=$(nproc)

phase "installing what is missing" scripts/install-deps.sh

echo "== which Windows build runs under Wine here"
choose_windows_widths

# Checks that a Windows build's programs (and its test program, when it
# was built) are of its format and need no MinGW DLL, and that
# kelmdbconv.exe is a GUI program.
check_windows_programs() {  # build folder, width, what was built
  local dir=$1 format what objdump exe dlls programs=(kelmdbconv.exe kelmdbrestore.exe)
  case "$2" in
    32) format='PE32 executable.*Intel 80386'; what="PE32 for Intel 80386"; objdump=i686-w64-mingw32-objdump ;;
    64) format='PE32\+ executable.*x86-64'; what="PE32+ for x86-64"; objdump=x86_64-w64-mingw32-objdump ;;
  esac
  [ "$3" = programs ] || programs+=(kelm_tests.exe)
  for exe in "${programs[@]/#/$dir/}"; do
    file "$exe" | grep -qE "$format" || { echo "not $what: $exe"; return 1; }
    dlls=$("$objdump" -p "$exe" | grep -i 'DLL Name') || { echo "no DLL imports found in $exe"; return 1; }
    if grep -qiE 'libgcc|libstdc|libwinpthread' <<<"$dlls"; then
      echo "needs a MinGW DLL: $exe"
      return 1
    fi
  done
  file "$dir/kelmdbconv.exe" | grep -q '(GUI)' || { echo "not a GUI program: $dir/kelmdbconv.exe"; return 1; }
  file "$dir/kelmdbrestore.exe" | grep -q '(console)' || { echo "not a console program: $dir/kelmdbrestore.exe"; return 1; }
  echo "$dir: ${programs[*]} are $what and need no MinGW DLL (kelmdbconv.exe GUI, kelmdbrestore.exe console)"
}

build_preset() {  # preset [target...]
  local preset=$1 targets=()
  shift
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
}

# The lines of work. Each stops at its first failing phase.
native_line() {
  phase "native build (ASan, UBSan)" build_preset native &&
  phase "native suite (sweeps sampled)" ctest --preset native -j "$jobs" &&
  phase "native end-to-end" scripts/e2e.sh native
}

# The fuzz targets are built here, the shortest line, so that their phase
# at the end only runs them.
sweeps_line() {
  phase "optimised build of the sweeps" build_preset sweeps &&
  phase "sweeps over every point (optimised)" ctest --preset sweeps -j "$jobs" &&
  phase "fuzz targets built (clang, ASan, UBSan)" build_preset fuzz
}

# The 32-bit Windows build is the one that ships: its programs are built and
# checked on every machine, and it is built whole and tested where its Wine
# starts. The 64-bit build is built only to be tested. The build tested
# first is built first; side by side, the other one builds while the first
# one's suite runs under Wine (one test at a time, so the cores are free for
# it).
windows_build() {  # width
  local preset compiler
  case $1 in
    32) preset=windows; compiler="MinGW-w64 i686" ;;
    64) preset=windows64; compiler="MinGW-w64 x86-64" ;;
  esac
  if tests_width "$1"; then
    phase "$1-bit Windows build ($compiler)" build_preset "$preset" &&
    check_windows_programs "build/$preset" "$1" all
  else
    phase "$1-bit Windows programs built ($compiler)" build_preset "$preset" kelmdbconv kelmdbrestore &&
    check_windows_programs "build/$preset" "$1" programs
  fi
}

windows_tests() {  # width
  local preset=windows
  [ "$1" = 32 ] || preset=windows64
  # Four entries at a time: one in each of the suite's Wine prefixes and one
  # as the unprivileged user (tests/CMakeLists.txt).
  phase "$1-bit Windows suite (under Wine)" ctest --preset "$preset" -j 4 &&
  phase "$1-bit Windows end-to-end" scripts/e2e.sh "$preset"
}

windows_line() {
  local first second="" status=0 pid
  first=${widths%% *}
  if [ "$first" = 64 ]; then
    tests_width 32 || second=32
  elif tests_width 64; then
    second=64
  fi
  windows_build "$first" || return 1
  if [ -z "$second" ]; then
    windows_tests "$first"
    return
  fi
  if [ -n "$side_by_side" ]; then
    windows_build "$second" >"$logs/windows_build_$second.log" 2>&1 &
    pid=$!
    windows_tests "$first" || status=$?
    wait "$pid" || status=1
    cat "$logs/windows_build_$second.log"
  else
    windows_tests "$first" || status=$?
    [ "$status" -ne 0 ] || windows_build "$second" || status=1
  fi
  [ "$status" -eq 0 ] || return 1
  if tests_width "$second"; then
    windows_tests "$second"
  else
    echo "== 32-bit Windows tests not run: $why"
  fi
}

# The native and Windows programs left the same files: after both lines.
compare_builds() {
  local width
  for width in 32 64; do
    if tests_width "$width"; then
      if [ "$width" = 32 ]; then scripts/e2e.sh compare windows || return 1
      else scripts/e2e.sh compare windows64 || return 1; fi
    fi
  done
}

logs=build/test-logs
mkdir -p "$logs"
lines=(native_line sweeps_line windows_line)
side_by_side=""
if [ "$jobs" -ge 4 ] && [ -z "${KELM_TEST_SERIAL:-}" ]; then
  side_by_side=yes
fi
if [ -n "$side_by_side" ]; then
  echo "== ${#lines[@]} lines of work side by side on $jobs cores: ${lines[*]} (output in $logs/)"
  pids=()
  for line in "${lines[@]}"; do
    rm -f "$logs/$line.log" "$logs/$line.times"
    ( times_file="$logs/$line.times"; "$line" ) >"$logs/$line.log" 2>&1 </dev/null &
    pids+=($!)
  done
  failed=()
  for i in "${!lines[@]}"; do
    line=${lines[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    echo "======== $line: output"
    cat "$logs/$line.log"
    if [ -f "$logs/$line.times" ]; then
      while IFS=$'\t' read -r name took result; do
        phase_names+=("$name"); phase_times+=("$took"); phase_results+=("$result")
      done <"$logs/$line.times"
    fi
    [ "$status" -eq 0 ] || failed+=("$line")
  done
  if [ ${#failed[@]} -gt 0 ]; then
    echo "FAIL: ${failed[*]}" >&2
    exit 1
  fi
else
  for line in "${lines[@]}"; do
    "$line"
  done
fi

phase "native and Windows programs compared" compare_builds
phase "fuzz targets, a short bounded run each" scripts/fuzz.sh "${KELM_FUZZ_SECONDS:-10}"

echo "== all tests passed"
echo "$summary"
