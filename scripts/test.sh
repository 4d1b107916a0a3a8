#!/usr/bin/env bash
# Installs what the tests need, builds everything with AddressSanitizer and UBSan, starts a throw-away
# PostgreSQL for the server's store tests, runs every test, and stops the database again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh runtime test

build=build/test
jobs=${TL_JOBS:-$(nproc)}
# A sanitized test program's link can take a couple of GB; as many links at once as there are cores
# had the kernel kill the linker on a machine with 23 GB. The build runs at most one job per 2.5 GB.
mem_kb=$(awk '/^MemTotal:/ {print $2}' /proc/meminfo)
build_jobs=$(( mem_kb / 2621440 ))
if (( build_jobs < 1 )); then build_jobs=1; fi
if (( build_jobs > jobs )); then build_jobs=$jobs; fi
# Line tables only (backtraces keep file and line) and packed relocations: each sanitized test
# program is over a quarter smaller on disk, and the tree links faster.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,pack-relative-relocs -DTL_SANITIZE=ON -DTL_BUILD_TESTS=ON -DTL_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$build_jobs"

# shellcheck source=scripts/pg-throwaway.sh
source scripts/pg-throwaway.sh
pg_start "$root/$build/pg"
trap pg_stop EXIT

export TL_TEST_PG_URL="$PG_URL"

# A virtual display for the tests that open a real window.
if command -v Xvfb >/dev/null; then
  display=:$(( 90 + RANDOM % 9 ))
  Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; pg_stop' EXIT
  export TL_TEST_DISPLAY="$display"
fi
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
# The end-to-end runs play whole games against a real server; they share the machine with the rest.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 1200
