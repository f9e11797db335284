#!/usr/bin/env bash
# Holds the cost of a pass: counts the script's own instructions in every benchmark state with
# callgrind and fails when a state costs more than 10% above bench/pass_cost_baseline.txt.
#
#   bash scripts/pass-cost-gate.sh            compare with the baseline (part of scripts/test.sh)
#   bash scripts/pass-cost-gate.sh --update   count again and rewrite the baseline
#
# It builds only pass_counts (bench preset) and runs it once under callgrind, 32 passes per state
# and drive (about ten seconds of valgrind). Output: one line, either the summary or the state that
# rose (with the others that rose, if any, named after it). Dumps and the run's figures are kept
# in build/bench/pass-cost/.
#
# What is counted: self instructions of the functions in the pass_counts program itself, minus the
# do-nothing host (DoNothing*, and the scripted world it answers natives from) and the fiber
# hand-off, divided by the passes and by the host calls per pass. Code in shared libraries is left
# out on purpose: glibc picks its memset, memcpy, strlen and the like per CPU when the program
# loads, and their instruction counts differ between machines (the refresh's memset costs about
# 8200 instructions a pass with one variant and 460 with another), so only code this project
# compiles is counted.
set -euo pipefail
cd "$(dirname "$0")/.."

baseline=bench/pass_cost_baseline.txt
limit_pct=10
passes=32

update=0
case "${1:-}" in
  "") ;;
  --update) update=1 ;;
  *) echo "usage: $0 [--update]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
if ! command -v valgrind >/dev/null; then
  echo "pass-cost: valgrind is not installed; install it with: apt-get install -y valgrind" >&2
  exit 1
fi

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc 2>/dev/null || echo 2)" --target pass_counts >/dev/null

prog=$(realpath build/bench/bench/pass_counts)
out=build/bench/pass-cost
rm -rf "$out"
mkdir -p "$out"

if ! valgrind --tool=callgrind --collect-atstart=no --compress-strings=no \
    --callgrind-out-file="$out/cg.out" "$prog" --passes "$passes" >"$out/passes.txt" 2>"$out/valgrind.log"; then
  echo "pass-cost: pass_counts failed under callgrind; see $out/valgrind.log" >&2
  exit 1
fi

# One line per state and drive:
#   state drive host_calls_per_pass script_ir_per_pass script_ir_per_host_call
dumps=$(ls "$out"/cg.out.* 2>/dev/null | sort -t. -k3 -n || true)
if [ -z "$dumps" ]; then
  echo "pass-cost: callgrind wrote no dumps; see $out/valgrind.log" >&2
  exit 1
fi
# shellcheck disable=SC2086
awk -v prog="$prog" '
  function emit() {
    if (kind != "script") return
    n = meta["passes"]; hc = meta["host_calls"]
    printf "%s %s %d %.1f %.4f\n", state, drive, hc, own / n, own / n / hc
  }
  FNR == 1 {
    emit()
    kind = ""; own = 0; ob = ""; fn = ""; skip = 0
  }
  /^desc: Trigger: Client Request: / {
    sub(/^desc: Trigger: Client Request: /, "")
    nf = split($0, f, " ")
    kind = f[1]; state = f[2]; drive = f[3]
    for (i = 4; i <= nf; i++) { split(f[i], kv, "="); meta[kv[1]] = kv[2] }
    next
  }
  /^ob=/ { ob = substr($0, 4); next }
  /^fn=/ { fn = substr($0, 4); next }
  # A call line is followed by the inclusive cost of the call, which belongs to the callee.
  /^calls=/ { skip = 1; next }
  /^[0-9*+-]/ {
    if (skip) { skip = 0; next }
    if (ob != prog) next
    if (fn ~ /DoNothing|wm::standin::ScriptedWorld::/ || fn ~ /wm::standin::Fiber::|wm_sim_fiber_|swapcontext/) next
    own += $2
    next
  }
  END { emit() }
' $dumps >"$out/run.txt"

if [ ! -s "$out/run.txt" ]; then
  echo "pass-cost: no script dumps in the callgrind run; see $out/valgrind.log" >&2
  exit 1
fi

compiler=$("$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/bench/CMakeCache.txt)" --version | head -n1)
flags="$(sed -n 's/^CMAKE_CXX_FLAGS:[A-Z]*=//p' build/bench/CMakeCache.txt) $(sed -n 's/^CMAKE_CXX_FLAGS_RELEASE:[A-Z]*=//p' build/bench/CMakeCache.txt)"
tool=$(valgrind --version)

if [ "$update" = 1 ]; then
  {
    echo "# The script's own instructions per host call in every benchmark state and drive: the cost"
    echo "# of a pass that scripts/pass-cost-gate.sh holds (scripts/test.sh fails when a state rises"
    echo "# more than ${limit_pct}% above its figure here)."
    echo "#"
    echo "# Regenerate with: bash scripts/pass-cost-gate.sh --update"
    echo "# Changing this file is a deliberate commit of its own, whose message says why the cost moved."
    echo "#"
    echo "# Counted by callgrind in bench/pass_counts.cpp, $passes passes per state and drive; self"
    echo "# instructions of the program's own functions, without the do-nothing host and the fiber"
    echo "# hand-off. Code in shared libraries (glibc's memset) is not counted: it differs per CPU."
    echo "# compiler: $compiler; flags:$(echo " $flags" | tr -s ' ')"
    echo "# $tool"
    echo "#"
    echo "# state drive host_calls_per_pass script_ir_per_pass script_ir_per_host_call"
    cat "$out/run.txt"
  } >"$baseline"
  echo "pass-cost: wrote $baseline ($(wc -l <"$out/run.txt") states and drives)"
  exit 0
fi

if [ ! -f "$baseline" ]; then
  echo "pass-cost: no baseline $baseline; create it with: bash scripts/pass-cost-gate.sh --update" >&2
  exit 1
fi

base_compiler=$(sed -n 's/^# compiler: \(.*\); flags:.*/\1/p' "$baseline")
note=""
if [ "$base_compiler" != "$compiler" ]; then
  note=" (the baseline was counted with $base_compiler, this run with $compiler)"
fi

awk -v limit="$limit_pct" -v note="$note" -v baseline="$baseline" '
  function pct(now, then) { return then > 0 ? (now / then - 1) * 100 : (now > 0 ? 1e9 : 0) }
  FNR == NR {
    if ($0 ~ /^#/ || NF == 0) next
    key = $1 " " $2
    if (key in bhc) { dup = dup " " key }
    bhc[key] = $3; bir[key] = $5; border[++nb] = key
    next
  }
  {
    key = $1 " " $2
    ran[key] = 1; ++nr
    if (!(key in bhc)) { bad[++nbad] = key ": in the run but not in the baseline " baseline; next }
    if ($3 != bhc[key]) {
      bad[++nbad] = sprintf("%s: %d host calls per pass, the baseline has %d: the pass itself changed, count it again (--update) in a deliberate commit", key, $3, bhc[key])
      next
    }
    p = pct($5, bir[key])
    if (p > limit) {
      if (rise == 0 || p > risePct) { rise = nbad + 1; risePct = p }
      bad[++nbad] = sprintf("%s: %.2f script instructions per host call, %.1f%% above the baseline %.2f (limit +%d%%)", key, $5, p, bir[key], limit)
      next
    }
    if (worst == "" || p > worstPct) { worst = key; worstPct = p }
    if (p < -limit) ++below
  }
  END {
    if (dup != "") bad[++nbad] = "listed twice in the baseline:" dup
    for (i = 1; i <= nb; i++) if (!(border[i] in ran)) bad[++nbad] = border[i] ": in the baseline but not in the run"
    if (nbad > 0) {
      # One line: the state that rose most (or the first other fault) in full, the rest by name.
      first = rise ? rise : 1
      line = "pass-cost: " bad[first]
      if (nbad > 1) {
        line = line "; also:"
        sep = " "
        for (i = 1; i <= nbad; i++) {
          if (i == first) continue
          split(bad[i], w, ":"); line = line sep w[1]; sep = ", "
        }
      }
      print line note
      exit 1
    }
    line = sprintf("pass-cost: %d states and drives within +%d%% of the baseline (largest rise: %s, %+.1f%%)", nr, limit, worst, worstPct)
    if (below) line = line sprintf("; %d more than %d%% below it: rewrite the baseline (--update) to hold the gain", below, limit)
    print line
  }
' "$baseline" "$out/run.txt"
