#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a number of executions.
#   bash scripts/fuzz.sh                10 million executions per target (the long run)
#   bash scripts/fuzz.sh 200000         a short run
#   bash scripts/fuzz.sh 200000 90      at most 200000 executions or 90 seconds per target, whichever
#                                       comes first (what CI does: the linter's target is slow)
#   bash scripts/fuzz.sh 10000000 0 fuzz_settings_check
#                                       one target only
#   FUZZ_JOBS=1 bash scripts/fuzz.sh    one fuzzing process instead of one per core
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
  echo "== $t: $runs executions$([ "$seconds" -gt 0 ] && echo " or $seconds s")"
  start=$(date +%s)
  log=build/fuzz/$t.log
  status=0
  # Fork mode: one fuzzing process per core, their finds merged into the one corpus; -runs and
  # -max_total_time count over all of them.
  (cd build/fuzz && "./fuzz/$t" -fork="$jobs" -runs="$runs" "${limit[@]}" -max_len=8192 "corpus/$t" seeds) >"$log" 2>&1 ||
    status=$?
  grep -E "^#[0-9]+: cov" "$log" | tail -n 1 || true
  grep -E "^(INFO: fuzzed for|INFO: exiting|==[0-9]+==ERROR|SUMMARY)" "$log" || true
  echo "   $(( $(date +%s) - start )) s, exit status $status"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "fuzz: $t found a problem; its input is in build/fuzz (crash-*)" >&2
    exit 1
  fi
done
