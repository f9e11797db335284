#!/usr/bin/env bash
# The search's benchmark: every figure at once, from the shipped Wobblemere.ini to the wild
# preset's targets, on the command line (its evenings in child processes, one a core). Prints the
# wall-clock and CPU time (the program and its children), the evenings simulated and whether every
# target was met. A benchmark, not a test: it fails only when the program fails.
#
#   bash scripts/find-bench.sh [BUILD]        BUILD: a built folder (default build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
sim=$build/simulator/wobblemere-sim
[ -x "$sim" ] || { echo "find-bench: $sim is not built (cmake --build --preset dev --target wobblemere-sim)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The wild preset's targets as a player would type them, from the figures' own table.
"$sim" -i presets/wild.ini --timeline none --no-plot --json 2>/dev/null |
  python3 -c '
import json, sys
print("[targets]")
for row in json.load(sys.stdin)["tuning"]:
    if row["target_text"]:
        print(row["name"], "=", row["target_text"])
' > "$work/targets.txt"
cat "$work/targets.txt"
. scripts/timing.sh
start=$(stamp)
status=0
/usr/bin/time -f "%U %S" -o "$work/cpu" "$sim" --find "$work/targets.txt" -i Wobblemere.ini --out "$work/proposed.ini" \
  --json > "$work/out.json" || status=$?
wall=$(since "$start")
[ "$status" -le 1 ] || { cat "$work/out.json"; exit "$status"; }
echo
echo "command: $sim --find targets.txt -i Wobblemere.ini --out proposed.ini --json"
printf 'wall clock: %s s; CPU (user+system, with children): %s s; cores: %s; load: %s\n' \
  "$wall" "$(awk '{ printf "%.1f", $1 + $2 }' "$work/cpu")" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
python3 -c '
import json, sys
answer = json.load(open(sys.argv[1]))
print(answer["evenings"], "evenings simulated")
print("targets met:", sum(a["met"] for a in answer["answers"]), "of", len(answer["answers"]))
' "$work/out.json"
