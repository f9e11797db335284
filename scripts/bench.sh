#!/usr/bin/env bash
# Reproduces the figures of docs/performance.md: builds the bench preset (Release flags), runs the
# pass benchmarks (Google Benchmark: each state's pass beside its floor), then counts instructions
# with callgrind and splits them into the host's, the hand-off's and the script's own.
#
#   bash scripts/bench.sh            the full run (about two minutes on two cores)
#   bash scripts/bench.sh --quick    shorter benchmark runs, for a first look
#
# Results go to build/bench/results/: machine.txt, pass_bench.txt (with the summary table),
# pass_bench.json, counts.txt and the callgrind dumps (callgrind_annotate reads any of them).
set -euo pipefail
cd "$(dirname "$0")/.."

min_time=1
if [ "${1:-}" = "--quick" ]; then min_time=0.2; fi

bash scripts/setup.sh
if ! command -v valgrind >/dev/null || ! command -v callgrind_annotate >/dev/null; then
  echo "valgrind is not installed; install it with: apt-get install -y valgrind" >&2
  exit 1
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)"

bin=build/bench/bench
out=build/bench/results
rm -rf "$out"
mkdir -p "$out/callgrind"

{
  echo "date: $(date -u +%Y-%m-%dT%H:%MZ)"
  echo "commit: $(git rev-parse --short HEAD 2>/dev/null || echo unknown)$(git diff --quiet 2>/dev/null || echo ' (with local changes)')"
  echo "compiler: $(${CXX:-c++} --version | head -n1)"
  echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
  lscpu | grep -E '^(Architecture|Model name|CPU\(s\)|Thread\(s\) per core|Core\(s\) per socket|CPU max MHz|BogoMIPS|Hypervisor vendor|L1d cache|L1i cache|L2 cache|L3 cache)'
} >"$out/machine.txt"
cat "$out/machine.txt"
echo

# The benchmarks. The exit status says whether every state met its target; the counts still run.
status=0
"$bin/pass_bench" --benchmark_min_time="$min_time" --benchmark_out="$out/pass_bench.json" \
  --benchmark_out_format=json | tee "$out/pass_bench.txt" || status=$?

# The instruction counts: one dump for the script's passes and one for the floor's, per state and
# drive. Collection is off except around those passes.
echo
echo "counting instructions with callgrind..."
valgrind --tool=callgrind --collect-atstart=no --compress-strings=no \
  --callgrind-out-file="$out/callgrind/cg.out" "$bin/pass_counts" --passes 32 >"$out/callgrind/passes.txt" \
  2>"$out/callgrind/valgrind.log"

# Self cost per function, taken apart: the DoNothing* functions and the scripted world they answer
# from are the host; the fiber and its switch are the hand-off; everything else is the script (or,
# in a floor dump, the replay loop).
awk '
  function emit() {
    if (desc == "") return
    split(desc, f, " ")
    kind = f[1]; key = f[2] " " f[3]
    for (i = 4; i in f; i++) { split(f[i], kv, "="); meta[kv[1]] = kv[2] }
    n = meta["passes"]
    if (!(key in order)) { order[key] = ++keys; names[keys] = key }
    calls[key] = meta["host_calls"]; natives[key] = meta["natives"]
    own[key, kind] = (total - host - hand) / n
    hostIr[key, kind] = host / n
    handIr[key, kind] = hand / n
    all[key, kind] = total / n
  }
  FNR == 1 { emit(); desc = ""; total = 0; host = 0; hand = 0; fn = ""; skip = 0 }
  /^desc: Trigger: Client Request: / { sub(/^desc: Trigger: Client Request: /, ""); desc = $0; next }
  /^summary:/ { total = $2; next }
  /^fn=/ { fn = substr($0, 4); next }
  /^calls=/ { skip = 1; next }
  /^[0-9*+-]/ {
    if (skip) { skip = 0; next }
    if (fn ~ /DoNothing|wm::standin::ScriptedWorld::/) host += $2
    else if (fn ~ /wm::standin::Fiber::|wm_sim_fiber_|swapcontext/) hand += $2
    next
  }
  END {
    emit()
    printf "%-44s %-6s %10s %11s %11s %11s %11s %9s %9s %7s\n", "state", "drive", "host calls", "host Ir",
      "hand-off Ir", "script Ir", "replay Ir", "script/hc", "replay/hc", "Ir ratio"
    for (k = 1; k <= keys; k++) {
      key = names[k]; split(key, sd, " ")
      printf "%-44s %-6s %10d %11.0f %11.0f %11.0f %11.0f %9.2f %9.2f %7.3f\n", sd[1], sd[2], calls[key],
        hostIr[key, "script"], handIr[key, "script"], own[key, "script"], own[key, "floor"],
        own[key, "script"] / calls[key], own[key, "floor"] / calls[key], all[key, "script"] / all[key, "floor"]
    }
  }
' $(ls "$out"/callgrind/cg.out.* | sort -t. -k3 -n) | tee "$out/counts.txt"
echo
echo "Per pass. host Ir: instructions in the do-nothing host; hand-off Ir: the fiber switch (fiber"
echo "drive); script Ir: everything else in the script's passes; replay Ir: the same in the floor's;"
echo "/hc: per host call; Ir ratio: all instructions of the script's pass over the floor's."
echo "Results: $out"
exit $status
