#!/usr/bin/env bash
# How long wobblemere-sim takes for many evenings: builds it as scripts/main.sh does (the dev
# preset, which takes the script's native calls whole; the bench preset is built for the script's
# own cost, without that) and times `--runs N` of the built-in evening (one hour of game time at
# 60 passes a second) with the shipped settings, as a whole process, several times; prints wall
# and CPU seconds of each try
# and the median wall and CPU times, and the machine's load before each try (the machine is shared:
# a load above its core count stretches the wall time; the CPU time moves much less).
#
#   bash scripts/sim-runs-bench.sh          100 evenings, 3 tries
#   bash scripts/sim-runs-bench.sh 20 1     20 evenings, 1 try
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-100}
tries=${2:-3}

cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)" --target wobblemere-sim >/dev/null
sim=build/dev/simulator/wobblemere-sim
out=build/dev/results
mkdir -p "$out"

echo "cores: $(nproc); $(lscpu | sed -n 's/^Model name: *//p')"
walls=()
cpus=()
for try in $(seq "$tries"); do
  load=$(cut -d' ' -f1 /proc/loadavg)
  /usr/bin/time -f "%e %U %S" -o "$out/sim-runs.time" "$sim" -i Wobblemere.ini --runs "$runs" --json >"$out/sim-runs.json"
  read -r wall user sys <"$out/sim-runs.time"
  walls+=("$wall")
  cpus+=("$(echo "$user $sys" | awk '{ print $1 + $2 }')")
  echo "try $try: $runs evenings in $wall s wall, $user s user + $sys s system CPU (load before: $load)"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
echo "median of $runs evenings: $(median "${walls[@]}") s wall, $(median "${cpus[@]}") s CPU"
