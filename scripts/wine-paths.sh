#!/usr/bin/env bash
# Folders named as players name theirs, under Wine. The release zip is unpacked into folders named
# in Cyrillic, Japanese and Greek, with an accented Latin letter and an emoji, with the characters
# a command shell expands or splits on (% ! & ^ ( ) ; , = and spaces), and into one whose longest
# path comes near Windows' MAX_PATH (260 characters). In each:
#   - wobblemere-sim.exe started with no arguments (a double-click) must write "Wobblemere preview.html"
#     beside the Wobblemere.ini one folder up, naming that file by its full path;
#   - started with Presets\wild.ini as its argument (a file dropped on it), "wild preview.html"
#     beside that file, naming it;
#   - the folder's own Wobblemere.asi, loaded by the stand-in host with the folder as the current
#     directory, must read the folder's Wobblemere.ini (the same calls as in a plain folder) and
#     write Wobblemere.log there, naming the settings file by its path.
# A folder whose settings path is MAX_PATH long or longer gets no log, and the script runs on.
#
# Builds the win64 preset and the zip first. The browser is never opened: the program is run with
# WOBBLEMERE_PREVIEW_NO_BROWSER=1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

source scripts/timing.sh
t_all=$(stamp)
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$jobs" --target package >/dev/null
source scripts/wine-env.sh
# Wine reads the Unix side's arguments and file names in the locale's character set.
export LC_ALL=C.UTF-8

win=$root/build/win64
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
zip=$win/Wobblemere-$version-win64.zip
[ -f "$zip" ] || { echo "wine-paths: no $zip" >&2; exit 1; }
work=$win/paths
rm -rf "$work"
mkdir -p "$work/traces"

fail() { echo "wine-paths: FAILED: $*" >&2; exit 1; }
# A Windows path in a page: the page escapes what HTML would read as markup.
html() { printf '%s' "$1" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g; s/"/\&quot;/g'"; s/'/\\&#39;/g"; }
# Its length as Windows counts it, in UTF-16 units (an emoji counts two).
wlen() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | wc -c | awk '{ print $1 / 2 }'; }

folders=("plain" "Пиво" "日本語" "Ουζο" "🍺 Saloon" "100% drunk" "%PATH%" "Über!" "Bar & Grill" "Caret^Up"
         "Saloon (open) ;,=")
# The longest path used in a folder is its wobblemere-sim.exe (27 characters below the folder):
# the folder's name is made long enough that this path is 259 characters, one short of MAX_PATH.
base_len=$(wlen "$(winpath "$work")\\")
long=$(printf 'near-max-path-%0*d' $((232 - base_len - 14)) 0)
folders+=("$long")

asi_calls() {  # folder trace: the folder's own DLL under the stand-in host, the folder as current directory
  local dir=$1 trace=$2
  (cd "$dir" && timeout 120 "$wine" "$win/standin/wobblemere-runner.exe" --host "$(winpath "$win/standin/ScriptHookRDR2.dll")" \
     --script "$(winpath "$dir/Wobblemere.asi")" --trace walk_moderate "$(winpath "$dir")" "$trace" \
     </dev/null >"$work/runner.txt" 2>&1) || { cat "$work/runner.txt" >&2; fail "the runner in $dir"; }
}

sim() {  # folder [args...]: wobblemere-sim.exe as Explorer starts it; the window's text in $work/window.txt
  local dir=$1; shift
  local rc=0
  (cd "$dir/Preview" && WOBBLEMERE_PREVIEW_NO_BROWSER=1 timeout 300 "$wine" "$dir/Preview/wobblemere-sim.exe" "$@" \
     </dev/null >"$work/window.crlf" 2>&1) || rc=$?
  tr -d '\r' <"$work/window.crlf" >"$work/window.txt"
  [ "$rc" = 0 ] || { cat "$work/window.txt" >&2; fail "wobblemere-sim.exe $* in $dir: exit status $rc"; }
}

page_names() {  # page settings-file: the page exists and names the file by its Windows path
  local page=$1 ini=$2
  [ -f "$page" ] || { cat "$work/window.txt" >&2; fail "no page at $page"; }
  grep -qF "The preview page is \"$(winpath "$page")\"" "$work/window.txt" ||
    { cat "$work/window.txt" >&2; fail "the window does not give the page's path $(winpath "$page")"; }
  grep -qF -- "$(html "$(winpath "$ini")")" "$page" || fail "$page does not name $(winpath "$ini")"
}

t0=$(stamp)
longest=0
n=0
for name in "${folders[@]}"; do
  dir=$work/$name
  n=$((n + 1))
  mkdir -p "$dir"
  unzip -q "$zip" -d "$dir"
  exe_len=$(wlen "$(winpath "$dir/Preview/wobblemere-sim.exe")")
  [ "$exe_len" -lt 260 ] || fail "the folder $name is too long for the test: $exe_len characters to its program"
  [ "$exe_len" -gt "$longest" ] && longest=$exe_len

  # Double-clicked: the Wobblemere.ini one folder up.
  sim "$dir"
  page_names "$dir/Wobblemere preview.html" "$dir/Wobblemere.ini"
  grep -qF "no problems found" "$work/window.txt" || { cat "$work/window.txt" >&2; fail "the shipped file in $name does not check clean"; }

  # A file dropped on it: its own page beside it; the first page stays.
  sim "$dir" "$(winpath "$dir/Presets/wild.ini")"
  page_names "$dir/Presets/wild preview.html" "$dir/Presets/wild.ini"
  [ -f "$dir/Wobblemere preview.html" ] || fail "the dropped file's page replaced the first in $name"

  # The DLL in the folder: its settings read, its log written there.
  # The trace goes where the runner writes with the C library's narrow calls: an ASCII name.
  asi_calls "$dir" "$(winpath "$work/traces/$n.trace")"
  log=$dir/Wobblemere.log
  [ -f "$log" ] || fail "no Wobblemere.log in $name"
  tr -d '\r' <"$log" | grep -qxF "Settings file: $(winpath "$dir/Wobblemere.ini")" || { cat "$log" >&2; fail "the log in $name does not name its settings file"; }
  tr -d '\r' <"$log" | grep -qxF "  Found and read." || { cat "$log" >&2; fail "the log in $name did not find its settings file"; }
  cmp -s "$work/traces/1.trace" "$work/traces/$n.trace" ||
    fail "the script in $name calls the host differently from a plain folder: it did not read the same settings"
done
echo "wine-paths: ${#folders[@]} folders (the longest path $longest characters): the double-click's page and a dropped" \
     "file's page, each naming its file; the DLL's settings read and its log written ($(since "$t0") s)"

# A settings path MAX_PATH long or longer: Windows opens no such path for the game, so the script runs
# on its defaults and writes no log, and nothing fails.
too_long=$work/$(printf 'too-long-%0*d' $((260 - base_len - 9 - 15)) 0)
mkdir -p "$too_long"
cp Wobblemere.ini "$too_long/"
settings_len=$(wlen "$(winpath "$too_long/Wobblemere.ini")")
[ "$settings_len" -ge 260 ] || fail "the too-long folder's settings path is only $settings_len characters"
(cd "$too_long" && timeout 120 "$wine" "$win/standin/wobblemere-runner.exe" --host "$(winpath "$win/standin/ScriptHookRDR2.dll")" \
   --script "$(winpath "$win/Wobblemere.asi")" --trace walk_moderate "$(winpath "$too_long")" "$(winpath "$work/traces/too-long.trace")" \
   </dev/null >"$work/runner.txt" 2>&1) || { cat "$work/runner.txt" >&2; fail "the runner at a settings path of $settings_len characters"; }
[ -s "$work/traces/too-long.trace" ] || fail "no trace at a settings path of $settings_len characters"
[ ! -e "$too_long/Wobblemere.log" ] || fail "a Wobblemere.log at a settings path of $settings_len characters"
echo "wine-paths: a settings path of $settings_len characters: no log, the script runs"
echo "wine-paths: done in $(since "$t_all") s"
