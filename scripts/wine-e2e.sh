#!/usr/bin/env bash
# The end-to-end check of the real DLL: builds Wobblemere.asi (preset win64) and the Linux trace
# program (preset dev), runs every scenario with several settings files on both sides - the script
# linked into a Linux program, and the real DLL loaded by the Windows stand-in host under Wine - and
# requires identical call traces. Then checks that the DLL stays inert without a complete host, and
# that the portable settings reader answers exactly like the platform's GetPrivateProfileIntA for
# every key of every file in tests/ini-corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

wine=${WOBBLEMERE_WINE:-/usr/lib/wine/wine64}
if [ ! -x "$wine" ]; then
  echo "wine-e2e: $wine not found (Debian package wine64)" >&2
  exit 1
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

stamp() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(stamp)" 'BEGIN { printf "%.1f", b - a }'; }

t0=$(stamp)
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$jobs"
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs" --target wobblemere-e2e-trace
echo "wine-e2e: built in $(since "$t0") s"

win=$root/build/win64

# The DLL must need nothing but Windows' own DLLs: libgcc, libstdc++ and winpthread are linked in.
imports=$(x86_64-w64-mingw32-objdump -p "$win/Wobblemere.asi" | sed -n 's/^[[:space:]]*DLL Name: //p')
unexpected=$(echo "$imports" | grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$' || true)
if [ -n "$unexpected" ]; then
  echo "wine-e2e: FAILED: Wobblemere.asi imports DLLs that Windows does not have:" $unexpected >&2
  exit 1
fi
echo "wine-e2e: Wobblemere.asi imports only" $imports

trace=$root/build/dev/tools/e2e/wobblemere-e2e-trace
work=$win/e2e
rm -rf "$work"
mkdir -p "$work/linux" "$work/wine" "$work/settings"

# A Unix path as Wine's Z: drive sees it.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# Settings folders: no file at all, the shipped file, and the test files.
settings=(none shipped)
mkdir -p "$work/settings/none" "$work/settings/shipped"
cp Wobblemere.ini "$work/settings/shipped/Wobblemere.ini"
for f in tools/e2e/ini/*.ini; do
  name=$(basename "$f" .ini)
  settings+=("$name")
  mkdir -p "$work/settings/$name"
  cp "$f" "$work/settings/$name/Wobblemere.ini"
done
mapfile -t scenarios < <("$trace" --list | cut -f1)

linux_args=()
wine_args=(--host "$(winpath "$win/standin/ScriptHookRDR2.dll")" --script "$(winpath "$win/Wobblemere.asi")"
           --inert - "$(winpath "$work/settings/shipped")"
           --inert "$(winpath "$win/standin-partial/ScriptHookRDR2.dll")" "$(winpath "$work/settings/shipped")")
for s in "${scenarios[@]}"; do
  for i in "${settings[@]}"; do
    linux_args+=(--trace "$s" "$work/settings/$i" "$work/linux/$s.$i.trace")
    wine_args+=(--trace "$s" "$(winpath "$work/settings/$i")" "$(winpath "$work/wine/$s.$i.trace")")
  done
done

t0=$(stamp)
"$trace" "${linux_args[@]}"
echo "wine-e2e: Linux traces (${#scenarios[@]} scenarios x ${#settings[@]} settings files) in $(since "$t0") s"

export WINEPREFIX=$win/wineprefix
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installers on the prefix's first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  t0=$(stamp)
  timeout 120 "$wine" cmd /c exit >"$work/wineprefix.log" 2>&1 || {
    echo "wine-e2e: creating the Wine prefix failed:" >&2
    cat "$work/wineprefix.log" >&2
    exit 1
  }
  echo "wine-e2e: Wine prefix created in $(since "$t0") s"
fi

t0=$(stamp)
if ! timeout 300 "$wine" "$win/standin/wobblemere-runner.exe" "${wine_args[@]}" >"$work/runner.log" 2>&1; then
  echo "wine-e2e: FAILED: the runner under Wine failed:" >&2
  cat "$work/runner.log" >&2
  exit 1
fi
grep -E "inert check" "$work/runner.log" | sed 's/^/wine-e2e: /'
echo "wine-e2e: Wine traces in $(since "$t0") s"

failed=0
lines=0
bytes=0
for s in "${scenarios[@]}"; do
  for i in "${settings[@]}"; do
    a=$work/linux/$s.$i.trace
    b=$work/wine/$s.$i.trace
    if [ ! -f "$b" ] || ! cmp -s "$a" "$b"; then
      failed=$((failed + 1))
      echo "wine-e2e: FAILED: scenario $s with settings $i: the real DLL under Wine differs from Linux" >&2
      if [ ! -f "$b" ]; then
        echo "  no trace written under Wine" >&2
      elif [ "$failed" -le 3 ]; then
        first=$(cmp "$a" "$b" 2>&1 | sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
        echo "  first difference at line ${first:-?} (- Linux, + Wine):" >&2
        diff -u "$a" "$b" | sed -n '3,26p' | sed 's/^/  /' >&2 || true
      fi
    fi
    lines=$((lines + $(wc -l <"$a")))
    bytes=$((bytes + $(wc -c <"$a")))
  done
done
[ "$failed" -eq 0 ] || exit 1
echo "wine-e2e: ${#scenarios[@]} scenarios x ${#settings[@]} settings files: identical traces" \
     "($lines lines, $((bytes / 1024)) KiB on each side)"
# Identical: the Linux copies in $work/linux are enough to look at.
rm -rf "$work/wine"

# Settings reader parity: every key of every corpus file, portable reader against the platform.
corpus=(tests/ini-corpus/*.ini Wobblemere.ini tools/e2e/ini/*.ini)
t0=$(stamp)
"$trace" --profile "$work/profile.linux" "${corpus[@]}"
wine_corpus=()
for f in "${corpus[@]}"; do wine_corpus+=("$(winpath "$root/$f")"); done
if ! timeout 120 "$wine" "$win/standin/wobblemere-runner.exe" --profile "$(winpath "$work/profile.wine")" \
       "${wine_corpus[@]}" >"$work/profile.log" 2>&1; then
  echo "wine-e2e: FAILED: the settings dump under Wine failed:" >&2
  cat "$work/profile.log" >&2
  exit 1
fi
if ! cmp -s "$work/profile.linux" "$work/profile.wine"; then
  echo "wine-e2e: FAILED: the portable settings reader differs from GetPrivateProfileIntA" \
       "(file [section] key = with default / with $((-7)) as default; - portable, + platform):" >&2
  diff "$work/profile.linux" "$work/profile.wine" | grep '^[<>]' | head -n 30 | sed 's/^</  -/; s/^>/  +/' >&2
  exit 1
fi
echo "wine-e2e: settings reader parity: ${#corpus[@]} files (the corpus, the shipped file and the test files) x 72 keys identical ($(since "$t0") s)"
