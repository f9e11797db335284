#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a number of executions.
#   bash scripts/fuzz.sh                10 million executions per target (the long run)
#   bash scripts/fuzz.sh 200000         a short run
#   bash scripts/fuzz.sh 200000 90      at most 200000 executions or 90 seconds per target, whichever
#                                       comes first (what CI does: the linter's target is slow)
#   bash scripts/fuzz.sh 10000000 0 fuzz_settings_check
#                                       one target only
#   FUZZ_JOBS=1 bash scripts/fuzz.sh    one fuzzing process instead of one per core
# The log of each process is build/fuzz/<target>-<n>.log.
# Seeds come from the settings-file corpus in tests/ini-corpus and the shipped Wobblemere.ini; what
# the fuzzer learns goes to build/fuzz/corpus/<target>. A crash leaves its input in build/fuzz/ and
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10000000}
seconds=${2:-0}
jobs=${FUZZ_JOBS:-$(nproc)}
bash scripts/setup.sh

cmake --preset fuzz >/dev/null
targets=(fuzz_profile_reader fuzz_settings_check)
if [ $# -gt 2 ]; then
  targets=("${@:3}")
  for t in "${targets[@]}"; do
    [ -f "fuzz/$t.cpp" ] || { echo "fuzz: no target $t (there are: fuzz_profile_reader fuzz_settings_check)" >&2; exit 2; }
  done
fi
cmake --build --preset fuzz -j"$(nproc)" --target "${targets[@]}"

for t in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$t
  seeds=build/fuzz/seeds
  mkdir -p "$corpus" "$seeds"
  cp -f tests/ini-corpus/*.ini "$seeds"/ 2>/dev/null || true
  cp -f Wobblemere.ini "$seeds"/shipped.ini 2>/dev/null || true
  limit=()
  [ "$seconds" -gt 0 ] && limit=(-max_total_time="$seconds")
  echo "== $t: $runs executions$([ "$seconds" -gt 0 ] && echo " or $seconds s") in $jobs processes"
  start=$(date +%s)
  # One fuzzing process per core, each with its share of the executions (and the time limit, if
  # any); they share the corpus folder and pick up each other's finds as they go.
  pids=()
  for i in $(seq 1 "$jobs"); do
    share=$(( runs / jobs + (i <= runs % jobs ? 1 : 0) ))
    (cd build/fuzz && exec "./fuzz/$t" -runs="$share" "${limit[@]}" -max_len=8192 -print_final_stats=1 \
      "corpus/$t" seeds) >"build/fuzz/$t-$i.log" 2>&1 &
    pids+=($!)
  done
  status=0
  for p in "${pids[@]}"; do wait "$p" || status=1; done
  executed=0
  for i in $(seq 1 "$jobs"); do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/$t-$i.log")
    executed=$(( executed + ${n:-0} ))
    grep -E "^(==[0-9]+==ERROR|SUMMARY)" "build/fuzz/$t-$i.log" || true
  done
  echo "   $executed executions, $(( $(date +%s) - start )) s, exit status $status"
  if [ "$status" -ne 0 ]; then
    for i in $(seq 1 "$jobs"); do tail -n 40 "build/fuzz/$t-$i.log"; done
    echo "fuzz: $t found a problem; its input is in build/fuzz (crash-*)" >&2
    exit 1
  fi
done
