#!/usr/bin/env bash
# Load and unload cycles of the real Wobblemere.asi under Wine (tools/win/load_cycles.cpp): one
# process loads and unloads the script 100 times without a host, and 100 times each beside the
# stand-in host: right after the load, after one pass, in the middle of a sober song, and after each
# of the end-to-end scenarios in turn. Then a test build that writes its log slowly: unloaded at once
# (the log whole when LoadLibrary returns), after the reload scenario's four log sections, and killed
# in the middle of writing (the earlier log stays whole). After each FreeLibrary the script must be
# gone, withdrawn inside the call, with no thread left; registrations must balance, nothing may
# crash, and the process must not grow (working set, private bytes and handle count are reported).
#
#   bash scripts/wine-cycles.sh [cycles]     default: 100
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cycles=${1:-100}

source scripts/timing.sh

t0=$(stamp)
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$jobs" --target wobblemere-load-cycles Wobblemere_slowlog >/dev/null
echo "wine-cycles: built in $(since "$t0") s"

source scripts/wine-env.sh

win=$root/build/win64
work=$win/cycles
rm -rf "$work"
mkdir -p "$work/settings" "$work/reload"
cp Wobblemere.ini "$work/settings/Wobblemere.ini"

t0=$(stamp)
if ! timeout 600 "$wine" "$win/standin/wobblemere-load-cycles.exe" --host "$(winpath "$win/standin/ScriptHookRDR2.dll")" \
     --script "$(winpath "$win/Wobblemere.asi")" --folder "$(winpath "$work/settings")" --cycles "$cycles" --samples "$(winpath "$work/samples.tsv")" \
     --slow-script "$(winpath "$win/slowlog/Wobblemere.asi")" --reload-folder "$(winpath "$work/reload")" \
     >"$work/cycles.log" 2>&1; then
  echo "wine-cycles: FAILED:" >&2
  cat "$work/cycles.log" >&2
  exit 1
fi
sed 's/^load-cycles: /wine-cycles: /' "$work/cycles.log"
echo "wine-cycles: done in $(since "$t0") s"
