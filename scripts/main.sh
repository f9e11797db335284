#!/usr/bin/env bash
# Sets up, builds, and previews the shipped Wobblemere.ini on the stand-in host.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset dev
cmake --build --preset dev -j"$jobs"
./build/dev/tools/wobblemere-demo Wobblemere.ini
