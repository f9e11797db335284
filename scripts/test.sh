#!/usr/bin/env bash
# Sets up, builds and runs every test: the scan for over-long functions, the native suite, the
# players' texts and the presets against what they say, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the keyboard tests under ThreadSanitizer, the report page in a
# browser, the tuner page's WebAssembly build against the native one and the page in two browsers,
# Find settings' proposals from the module, the page and wobblemere-sim alike, both pages against
# the accessibility rules (WCAG 2.1 A and AA, axe-core), the cost of a pass against its baseline, a
# short run of the settings fuzzers, and (when the Windows build is present) the end-to-end check
# of the real DLL under Wine and of the release zip, the notices of the outside code in the zip's
# binaries, the settings reader against the platform's on generated files, load and unload cycles
# of the DLL, and the zip in folders named in any script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

# No function over 80 lines in src/, simulator/, standin/ or web/ (C++ and the page's JavaScript):
# a longer one is split into named steps. The scan is checked on its own cases first.
python3 scripts/function-lengths.py --self-test
python3 scripts/function-lengths.py

cmake --preset dev
cmake --build --preset dev -j"$jobs"
ctest --preset dev -j"$jobs"

# The players' texts agree (one promise for the shipped settings, as docs/tuning.md measures it;
# each preset's words; the files to delete on uninstalling), and the presets do what they say over
# 20 simulated evenings on the same seeds as the shipped file (about 20 s).
python3 scripts/release_texts.py check-sources
python3 scripts/presets-check.py --runs 20

# The browser checks drive Chromium and Firefox with puppeteer-core, pinned by package-lock.json:
# installed afresh from npm's cache when it holds them, else from the registry.
npm ci --no-audit --no-fund --prefer-offline

# wobblemere-sim's report page opened in headless Chromium: the parts a reader needs are there and
# laid out, nothing fetched, no error (screenshots left in build/dev/report-check/).
bash scripts/report-check.sh

# The tuner page: the same checker and simulator compiled to WebAssembly by Debian's emscripten.
# Its answers must be the native build's byte for byte (the checker, spreads, the preview page;
# scripts/web-check.mjs), and the page must work in headless Chromium and headless Firefox, opened as
# a file and from 127.0.0.1, with its evenings on workers (scripts/tuner-check.sh, about 3 minutes on
# two idle cores). The release zip below takes the page from this build.
cmake --preset wasm
cmake --build --preset wasm -j"$jobs"
node --no-experimental-fetch scripts/web-check.mjs build/wasm/web/wobblemere-web.js build/dev/simulator/wobblemere-sim 2
bash scripts/tuner-check.sh
# Targets typed in the tuner and Find settings: the module, the page and wobblemere-sim --find give
# one proposal byte for byte; Use these and Save change only the proposed keys.
node scripts/find-check.mjs build/wasm/tuner-page build/wasm/web/wobblemere-web.js build/dev/simulator/wobblemere-sim build/wasm/find-check

# Both pages against axe-core's WCAG 2.1 A and AA rules in headless Chromium, offline: the report
# page and the tuner page with the shipped file, a broken one and one with no settings opened; any
# serious or critical finding fails (scripts/axe-check.mjs; axe-core from the npm ci above).
node scripts/axe-check.mjs build/dev/simulator/wobblemere-sim build/wasm/tuner-page build/dev/axe-check

cmake --preset sanitize
cmake --build --preset sanitize -j"$jobs"
ctest --preset sanitize -j"$jobs"

# The keyboard path on its own thread against the script loop; the preset builds only the keyboard
# tests, and any ThreadSanitizer report fails the run.
cmake --preset tsan
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

# The script's own instructions per host call in every benchmark state, counted by callgrind: fails
# when a state rises more than 10% above bench/pass_cost_baseline.txt (about half a minute).
bash scripts/pass-cost-gate.sh

# A short fuzz of the settings reader and the settings linter: at most 200000 executions or 60 s
# per target (scripts/fuzz.sh with no arguments is the long run).
bash scripts/fuzz.sh 200000 60

if [ -f scripts/wine-e2e.sh ]; then
  bash scripts/wine-e2e.sh
  # Everything linked into or included in the zip's binaries named in its THIRD-PARTY-NOTICES.txt,
  # derived again from the link maps, the dependency files and the Debian packages (wine-e2e.sh
  # has just built the win64 preset and the zip).
  python3 -B scripts/notices check build/win64
  # The settings reader against the platform's on generated files; the DLL loaded and unloaded.
  bash scripts/ini-parity.sh
  bash scripts/wine-cycles.sh
  # The zip unpacked into folders named in other scripts, with characters a shell expands and near
  # MAX_PATH: the double-click's page, a dropped file's page and the DLL's log in each.
  bash scripts/wine-paths.sh
fi
