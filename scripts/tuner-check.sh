#!/usr/bin/env bash
# The tuner page in real browsers, headless Chromium and headless Firefox, opened from its folder
# and from a web server on 127.0.0.1: a player's file opened, values edited in the form and in the
# text, the findings and figures following, Save keeping the file but for the edits, a keystroke
# showing at once while evenings run, a 12 MB and a binary file (scripts/tuner-check.mjs). Builds
# nothing: it checks the page built in build/wasm/tuner-page (WOBBLEMERE_TUNER_PAGE names another
# folder), and times the native build/dev/simulator/wobblemere-sim beside it when that is built.
# Needs puppeteer-core from package.json (npm ci --no-audit --no-fund; scripts/test.sh runs it).
# The screenshots stay in build/wasm/tuner-check/ for a person to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
page=${WOBBLEMERE_TUNER_PAGE:-build/wasm/tuner-page}
command -v node >/dev/null || { echo "tuner-check: node not found (Debian package nodejs)" >&2; exit 1; }
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || { echo "tuner-check: chromium not found (Debian package chromium)" >&2; exit 1; }
[ -x "${FIREFOX:-/usr/bin/firefox-esr}" ] || { echo "tuner-check: firefox-esr not found (Debian package firefox-esr)" >&2; exit 1; }
[ -d node_modules/puppeteer-core ] || { echo "tuner-check: puppeteer-core not installed (run: npm ci --no-audit --no-fund)" >&2; exit 1; }
[ -f "$page/Wobblemere Tuner.html" ] || {
  echo "tuner-check: no tuner page in $page (build it: cmake --build --preset wasm -j2 --target tuner-page)" >&2
  exit 1
}
exec node scripts/tuner-check.mjs "$page" build/wasm/tuner-check build/dev/simulator/wobblemere-sim
