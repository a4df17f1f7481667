#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang into build-fuzz/ and runs them.
#   scripts/fuzz.sh                    every target for 60 s each
#   scripts/fuzz.sh --runs N           every target for N inputs (what scripts/test.sh runs)
#   scripts/fuzz.sh --seconds S TARGET...   the named targets for S seconds each
#   --jobs J                           targets run side by side (default 2)
# Each target starts from its committed seeds (fuzz/corpus/TARGET), its regression inputs
# (fuzz/regressions/TARGET) and the files fuzz/seeds.txt names in examples/ and in the real data
# (../shared/data, or TARN_SHARED_DATA), copied into build-fuzz/corpus/TARGET, which keeps what the
# fuzzer finds between runs. A crash or a broken property leaves its input in
# build-fuzz/crashes/TARGET/: commit it under fuzz/regressions/TARGET/ once it is fixed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=""
seconds=60
jobs=2
names=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) names+=("$1") ;;
  esac
  shift
done
shared=${TARN_SHARED_DATA:-$root/../shared/data}
# The log target writes and syncs a log per input: its scratch folders go to memory where it can.
[ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
dir=build-fuzz

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_WERROR=ON -DTARN_BENCH=OFF \
  -DTARN_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build "$dir" --target fuzz_all -- -j "$(nproc)" >/dev/null || cmake --build "$dir" --target fuzz_all || exit 1

if [ ${#names[@]} -eq 0 ]; then
  mapfile -t names < "$dir/fuzz_targets.txt"
fi

# Prepares the working corpus of one target and runs it; the exit status of the fuzzer.
run_target() {
  local t=$1 corpus=$dir/corpus/$1 crashes=$dir/crashes/$1
  mkdir -p "$corpus" "$crashes"
  [ -d "fuzz/corpus/$t" ] && cp -n fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null
  [ -d "fuzz/regressions/$t" ] && cp -n fuzz/regressions/"$t"/* "$corpus"/ 2>/dev/null
  while read -r name path; do
    [ "$name" = "$t" ] || continue
    case $path in
      examples/*) src=$path ;;
      shared/*) src=$shared/${path#shared/} ;;
      *) continue ;;
    esac
    [ -f "$src" ] && cp -n "$src" "$corpus/seed-$(basename "$src")"
  done < <(grep -v '^#' fuzz/seeds.txt)
  local limit=(-max_total_time="$seconds")
  # A bounded run starts from the same seed every time, so CI gives the same answer for the same tree.
  # The serial line's inputs each draw two overrun bursts of 11,000 bytes into the terminal window: a
  # bounded run gives it a quarter of the runs, so the whole step keeps within its time on two cores.
  local target_runs=$runs
  [ -n "$runs" ] && [ "$t" = serial_line ] && target_runs=$(( (runs + 3) / 4 ))
  [ -n "$runs" ] && limit=(-runs="$target_runs" -seed=1)
  local start=$SECONDS
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/bin/fuzz_$t" "${limit[@]}" -max_len=65536 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$corpus" >"$dir/fuzz_$t.log" 2>&1
  local rc=$?
  local done_runs
  done_runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$dir/fuzz_$t.log" | grep -o '[0-9]*$')
  if [ $rc -eq 0 ]; then
    echo "fuzz $t: ${done_runs:-?} runs in $((SECONDS - start)) s, no crash"
  else
    echo "fuzz $t: FAILED after ${done_runs:-?} runs (input in $crashes/, log $dir/fuzz_$t.log)"
    grep -E 'ERROR|what\(\)|SUMMARY' "$dir/fuzz_$t.log" | head -5
  fi
  return $rc
}

status=0
pids=()
for t in "${names[@]}"; do
  [ -x "$dir/bin/fuzz_$t" ] || { echo "no fuzz target $t" >&2; status=1; continue; }
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || status=1; done
  run_target "$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
