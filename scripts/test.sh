#!/usr/bin/env bash
# Sets up, checks the include layers (scripts/check_layers.sh), then makes four builds and runs what
# each is for: the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer (build-asan), the
# threaded tests under ThreadSanitizer (build-tsan), every fuzz target of fuzz/ for TARN_FUZZ_RUNS
# inputs, 20,000 by default, the serial line's target a quarter of them (scripts/fuzz.sh, clang, into
# build-fuzz), and the whole suite on the normal build (build), ending with ctest's summary.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/setup.sh || exit 1
export LANG=C.UTF-8 LC_ALL=C.UTF-8
jobs=$(nproc)
status=0
echo "== include layers"
scripts/check_layers.sh || status=1
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=address -DTARN_BENCH=OFF || exit 1
scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=thread -DTARN_BENCH=OFF || exit 1
scripts/build.sh build || exit 1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 || status=1
echo "== ThreadSanitizer: the threaded tests"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded --timeout 300 --no-tests=ignore || status=1
echo "== fuzz targets: ${TARN_FUZZ_RUNS:=20000} runs each"
time scripts/fuzz.sh --runs "$TARN_FUZZ_RUNS" --jobs 2 || status=1
echo "== every test"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300 || status=1
exit $status
