#!/usr/bin/env bash
# The main job: sets up, builds wobblemere-sim, checks the shipped Wobblemere.ini and previews it
# over the built-in evening at the saloon (the real script in a simulated game), printing the
# summary and the path of the plot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
build=${WOBBLEMERE_BUILD_DIR:-build/dev}
cmake --preset dev -B "$build"
cmake --build "$build" -j"$jobs" --target wobblemere-sim
sim="$build/simulator/wobblemere-sim"

echo
"$sim" --check Wobblemere.ini || echo "(the preview goes on with what the game would read)"
echo
"$sim" --ini Wobblemere.ini --timeline none --plot "$build/wobblemere-evening.svg"
