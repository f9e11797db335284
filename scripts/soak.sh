#!/usr/bin/env bash
# The long hostile soak under AddressSanitizer and UndefinedBehaviorSanitizer, on code optimised as
# the game runs it (the `soak` preset; the test suite runs the same soak briefly on a debug build):
#   bash scripts/soak.sh               10 million passes over 200 seeds, split across the cores
#   bash scripts/soak.sh 1000000 40    passes and seeds of your choice
set -euo pipefail
cd "$(dirname "$0")/.."
passes=${1:-10000000}
seeds=${2:-200}
bash scripts/setup.sh
cmake --preset soak >/dev/null
cmake --build --preset soak -j"$(nproc)" --target hostile_soak
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
workers=$(nproc)
[ "$workers" -gt "$seeds" ] && workers=$seeds
per_worker_seeds=$(( seeds / workers ))
per_worker_passes=$(( passes / workers ))
start=$(date +%s)
pids=()
for w in $(seq 0 $(( workers - 1 ))); do
  ./build/soak/tests/soak/hostile_soak --passes "$per_worker_passes" --seeds "$per_worker_seeds" \
    --first-seed $(( 1 + w * per_worker_seeds )) &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
echo "soak: $workers workers, $(( $(date +%s) - start )) s wall, exit status $status"
exit $status
