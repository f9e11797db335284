#!/usr/bin/env bash
# Writes every output a change to the code's shape must leave alone into one folder, so that two
# builds can be compared with `diff -r`: the script's call traces for every end-to-end scenario and
# settings file (the Linux half of the Wine check), wobblemere-sim's --json preview and full
# timeline for the built-in evening and every scenario with the shipped file and both presets, a
# spread over eight evenings, and the checker's text and JSON for every settings file the tests use.
#
#   bash scripts/outputs-snapshot.sh OUT [BUILD]     BUILD: a configured build folder (default build/dev)
#
# To hold a change to these outputs, snapshot before and after it:
#   git stash; cmake --build --preset dev; bash scripts/outputs-snapshot.sh /tmp/before; git stash pop
#   cmake --build --preset dev; bash scripts/outputs-snapshot.sh /tmp/after; diff -r /tmp/before /tmp/after
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=${1:?usage: outputs-snapshot.sh OUT [BUILD]}
build=${2:-build/dev}
sim=$root/$build/simulator/wobblemere-sim
trace=$root/$build/tools/e2e/wobblemere-e2e-trace
for b in "$sim" "$trace"; do
  [ -x "$b" ] || { echo "outputs-snapshot: $b not built (cmake --build --preset dev)" >&2; exit 1; }
done
rm -rf "$out"
mkdir -p "$out/traces" "$out/sim" "$out/check" "$out/settings"

# The call traces: every scenario with no settings file, the shipped file and the test files.
folders=(none shipped)
mkdir -p "$out/settings/none" "$out/settings/shipped"
cp Wobblemere.ini "$out/settings/shipped/"
for f in tools/e2e/ini/*.ini; do
  name=$(basename "$f" .ini)
  folders+=("$name")
  mkdir -p "$out/settings/$name"
  cp "$f" "$out/settings/$name/Wobblemere.ini"
done
args=()
while IFS=$'\t' read -r scenario _; do
  [ "$scenario" = reload ] && continue
  for i in "${folders[@]}"; do args+=(--trace "$scenario" "$out/settings/$i" "$out/traces/$scenario.$i.trace"); done
done < <("$trace" --list)
mkdir -p "$out/settings/reload"
args+=(--trace reload "$out/settings/reload" "$out/traces/reload.trace")
"$trace" "${args[@]}"

# The preview: built-in evening and scenarios, with the shipped file and the presets. Run inside the
# output folder so that the paths printed are the same for every build.
mkdir -p "$out/sim/in"
cp Wobblemere.ini presets/mild.ini presets/wild.ini scenarios/*.json "$out/sim/in/"
(
  cd "$out/sim/in"
  for ini in Wobblemere.ini mild.ini wild.ini; do
    for scenario in "" $(cd "$root/scenarios" && ls *.json); do
      name=../${ini%.ini}.${scenario%.json}
      [ -n "$scenario" ] || name=${name}builtin
      "$sim" --ini "$ini" ${scenario:+"$scenario"} --json --no-plot >"$name.json"
      "$sim" --ini "$ini" ${scenario:+"$scenario"} --timeline full --no-plot >"$name.txt"
    done
  done
  "$sim" --ini Wobblemere.ini --runs 8 --json >../spread.json
  "$sim" --ini Wobblemere.ini --runs 8 >../spread.txt
  "$sim" --compare mild.ini wild.ini --runs 4 >../compare.txt
)
rm -rf "$out/sim/in"

# The checker, text and JSON, on every settings file the tests know.
for f in Wobblemere.ini presets/*.ini tools/e2e/ini/*.ini tests/ini-corpus/*.ini; do
  name=$(echo "$f" | tr '/' '_')
  d=$(dirname "$f")
  (cd "$d" && "$sim" --check "$(basename "$f")" >"$out/check/$name.txt" 2>&1 || true)
  (cd "$d" && "$sim" --check "$(basename "$f")" --json >"$out/check/$name.json" 2>&1 || true)
done
rm -rf "$out/settings"
echo "outputs-snapshot: $(find "$out" -type f | wc -l) files in $out"
