#!/usr/bin/env bash
# The report page in a real browser: writes wobblemere-sim's --report page for the shipped settings
# and for a file full of mistakes (markup in a key, a byte that is not UTF-8), opens each in headless
# Chromium and checks what a player sees (scripts/report-check.mjs, on puppeteer-core). The screenshots stay in
# build/dev/report-check/ for a person to look at.
#
# Expects a built wobblemere-sim (scripts/test.sh builds it first); WOBBLEMERE_BUILD_DIR names
# another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${WOBBLEMERE_BUILD_DIR:-build/dev}
sim=$(realpath -m "$build")/simulator/wobblemere-sim
[ -x "$sim" ] || { echo "report-check: $sim not built" >&2; exit 1; }
command -v node >/dev/null || { echo "report-check: node not found (Debian package nodejs)" >&2; exit 1; }
[ -x "${CHROMIUM:-/usr/bin/chromium}" ] || { echo "report-check: chromium not found (Debian package chromium)" >&2; exit 1; }
[ -d node_modules/puppeteer-core ] || { echo "report-check: puppeteer-core not installed (run: npm ci --no-audit --no-fund)" >&2; exit 1; }

out=$build/report-check
rm -rf "$out"
mkdir -p "$out/shipped" "$out/broken"
cp Wobblemere.ini "$out/shipped/Wobblemere.ini"

# The shipped file with mistakes: a key that is markup and a misspelt key in [GENERAL], a value
# in Latin-1, and a range the wrong way round in [VERY_DRUNK].
awk '
  { print }
  /^\[GENERAL\]/ { print "<b>BOLD</b>=1"; print "SINGKEY=71" }
  /^\[VERY_DRUNK\]/ { print "STAY_DOWN_MIN=9"; print "STAY_DOWN_MAX=4" }
' Wobblemere.ini | sed -e 's/^ROLL_FORCE_AIR=.*/ROLL_FORCE_AIR=5\xb2/' >"$out/broken/Wobblemere.ini"

for case in shipped broken; do
  (cd "$out/$case" && "$sim" --check Wobblemere.ini >check.txt) || true
  "$sim" --ini "$out/$case/Wobblemere.ini" --no-plot --timeline none --report "$out/$case.html" >/dev/null 2>"$out/$case.err" ||
    { cat "$out/$case.err" >&2; echo "report-check: wobblemere-sim failed on the $case file" >&2; exit 1; }
done

# What the findings must read in the browser: each of the checker's messages as --check prints it
# (those that quote the Latin-1 byte are checked as a U+FFFD below).
expected=()
while IFS= read -r line; do
  printf '%s' "$line" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 && expected+=("${line#*: *: }")
done < <(sed '$d' "$out/broken/check.txt")
[ ${#expected[@]} -ge 3 ] || { cat "$out/broken/check.txt" >&2; echo "report-check: the broken file gave too few findings" >&2; exit 1; }

node scripts/report-check.mjs "$out/shipped.html" "$out/shipped.png" "No problems found"
node scripts/report-check.mjs "$out/broken.html" "$out/broken.png" "<b>BOLD</b>" "SINGKEY" $'\xef\xbf\xbd' \
  "${expected[@]}"
