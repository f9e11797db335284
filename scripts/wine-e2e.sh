#!/usr/bin/env bash
# The end-to-end check of the real DLL: builds Wobblemere.asi (preset win64) and the Linux trace
# program (preset dev), runs every scenario with several settings files on both sides - the script
# linked into a Linux program, and the real DLL loaded by the Windows stand-in host under Wine - and
# requires identical call traces. Then checks that the DLL stays inert without a complete host, and
# that the portable settings reader answers exactly like the platform's GetPrivateProfileIntA for
# every key of every file in tests/ini-corpus. Then the load log (Wobblemere.log) in every load
# situation, with the traces the same with the log on and off, the reload key (a scenario that
# rewrites its settings file and presses the key, read again through the real GetPrivateProfileIntA,
# and the sections it adds to the log), the version in every binary, and wobblemere-sim.exe against
# the Linux wobblemere-sim. Then the release zip: its layout, its FOMOD installer and what each
# choice installs, its texts against the README, and wobblemere-sim.exe double-clicked in it unpacked.
#
# Each step below is one function; main, at the end, runs them in order. They share the paths set
# here and what the earlier steps found (the scenarios, the settings folders, the version, the zip).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

wine=${WOBBLEMERE_WINE:-/usr/lib/wine/wine64}
source scripts/timing.sh

win=$root/build/win64
work=$win/e2e
trace=$root/build/dev/tools/e2e/wobblemere-e2e-trace
sim=$root/build/dev/simulator/wobblemere-sim
exe=$win/wobblemere-sim.exe
reload=$work/reload
players=$work/players
broken=tools/e2e/ini/awkward.ini

# ---- Helpers ----

fail() { echo "wine-e2e: FAILED: $*" >&2; exit 1; }
# A Unix path as Wine's Z: drive sees it.
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
# An earlier run stopped half-way may have left a read-only folder immutable.
unlock_readonly() { chattr -i "$work/settings/readonly" "$work/players/readonly" 2>/dev/null || true; }

# Each log as the DLL wrote it in its folder, the last scenario's. Its findings must be the Linux
# checker's, line for line, as wobblemere-sim --check prints them.
log_says() {
  local folder=$1; shift
  local log=$work/settings/$folder/Wobblemere.log
  [ -f "$log" ] || fail "no Wobblemere.log in the $folder folder"
  for line in "Wobblemere $version" "$@"; do
    tr -d '\r' <"$log" | grep -xF -- "$line" >/dev/null || { echo "wine-e2e: $log:" >&2; cat "$log" >&2; fail "the $folder log lacks: $line"; }
  done
}
log_findings_match() {
  local folder=$1
  local log=$work/settings/$folder/Wobblemere.log
  (cd "$work/settings/$folder" && "$sim" --check Wobblemere.ini >"$work/check.$folder.linux" || true)
  sed '$d' "$work/check.$folder.linux" | sed 's/^/  /' >"$work/check.$folder.expected"
  # A finding that another leads to stands two spaces further in, in both.
  tr -d '\r' <"$log" | grep '^   *Wobblemere\.ini:' >"$work/check.$folder.log" || true
  cmp -s "$work/check.$folder.expected" "$work/check.$folder.log" ||
    { diff "$work/check.$folder.expected" "$work/check.$folder.log" >&2; fail "the $folder log's findings differ from wobblemere-sim --check"; }
}
settings_line() { echo "Settings file: $(winpath "$work/settings/$1/Wobblemere.ini")"; }
# The reload scenario's log section of reload N.
section() { awk -v n="$1" '/^Reload [0-9]+ of the settings/ { on = ($2 == n) } on' "$reload/log"; }
# grep -q would stop reading at the first match and fail the pipeline (pipefail) with a broken pipe.
section_says() {
  local n=$1; shift
  for line in "$@"; do
    section "$n" | grep -xF -- "$line" >/dev/null || { section "$n" >&2; fail "reload $n's section lacks: $line"; }
  done
}
same_output() {  # what args...
  local what=$1; shift
  local linux_rc=0 wine_rc=0
  "$sim" "$@" >"$work/sim.linux" 2>"$work/sim.linux.err" || linux_rc=$?
  "$wine" "$exe" "$@" >"$work/sim.wine.crlf" 2>"$work/sim.wine.err" || wine_rc=$?
  tr -d '\r' <"$work/sim.wine.crlf" >"$work/sim.wine"
  [ "$linux_rc" = "$wine_rc" ] || fail "wobblemere-sim.exe $what: exit status $wine_rc, Linux $linux_rc"
  cmp -s "$work/sim.linux" "$work/sim.wine" ||
    { diff "$work/sim.linux" "$work/sim.wine" | head -n 20 >&2 || true; fail "wobblemere-sim.exe $what differs from Linux"; }
  echo "$linux_rc"
}
preview() {  # unpacked zip [args...]: sets preview_rc; what the window said is in $work/preview.txt
  local dir=$1/Preview; shift
  preview_rc=0
  (cd "$dir" && WOBBLEMERE_PREVIEW_NO_BROWSER=1 timeout 300 "$wine" "$dir/wobblemere-sim.exe" "$@" \
     </dev/null >"$work/preview.crlf" 2>&1) || preview_rc=$?
  tr -d '\r' <"$work/preview.crlf" >"$work/preview.txt"
}
preview_said() {  # what line...
  local what=$1; shift
  for line in "$@"; do
    grep -qF -- "$line" "$work/preview.txt" || { cat "$work/preview.txt" >&2; fail "wobblemere-sim.exe double-clicked, $what: the window lacks: $line"; }
  done
}
sed_literal() { printf '%s' "$1" | sed 's/[\\|&]/\\&/g'; }

# ---- The steps, in the order main runs them ----

# Wine itself: the Debian package is enough.
find_wine() {
  if [ ! -x "$wine" ]; then
    echo "wine-e2e: $wine not found (Debian package wine64)" >&2
    exit 1
  fi
}

# The DLL, the stand-in host and wobblemere-sim.exe (win64); the trace program and wobblemere-sim (dev).
build() {
  t0=$(stamp)
  cmake --preset win64 >/dev/null
  cmake --build --preset win64 -j"$jobs"
  cmake --preset dev >/dev/null
  cmake --build --preset dev -j"$jobs" --target wobblemere-e2e-trace wobblemere-sim
  echo "wine-e2e: built in $(since "$t0") s"
}

check_imports() {
  # What players get must need nothing but Windows' own DLLs: libgcc, libstdc++ and winpthread are
  # linked in. The preview also opens its page through the shell (shell32, and ole32 for the COM the
  # shell may use); the script DLL needs kernel32 alone.
  for binary in Wobblemere.asi wobblemere-sim.exe; do
    allowed='kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+'
    [ "$binary" = wobblemere-sim.exe ] && allowed="$allowed|shell32|ole32"
    imports=$(x86_64-w64-mingw32-objdump -p "$win/$binary" | sed -n 's/^[[:space:]]*DLL Name: //p')
    unexpected=$(echo "$imports" | grep -viE "^($allowed)\.dll$" || true)
    if [ -n "$unexpected" ]; then
      echo "wine-e2e: FAILED: $binary imports DLLs that Windows does not have:" $unexpected >&2
      exit 1
    fi
    echo "wine-e2e: $binary imports only" $imports
  done
}

# A fresh work folder in the win64 build.
prepare_work() {
  unlock_readonly
  trap unlock_readonly EXIT
  rm -rf "$work"
  mkdir -p "$work/linux" "$work/wine" "$work/settings"
}

settings_folders() {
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
}

log_situation_folders() {
  # Folders for the load log's other situations, each with the shipped file: no host, a host missing
  # a function, the log switched off, a folder that cannot be written and a full disk.
  for i in nohost partial nolog readonly diskfull; do
    mkdir -p "$work/settings/$i"
    cp Wobblemere.ini "$work/settings/$i/Wobblemere.ini"
  done
  sed -i 's/^WRITE_LOG=1/WRITE_LOG=0/' "$work/settings/nolog/Wobblemere.ini"
  grep -q '^WRITE_LOG=0' "$work/settings/nolog/Wobblemere.ini"
  # Writing to /dev/full fails as a full disk does (ERROR_DISK_FULL). The log is written under a
  # temporary name and then renamed, so that name is the one to fill; Wine cannot delete a device, so
  # the link stays where a real disk would lose the half-written file, and no log takes its place.
  ln -s /dev/full "$work/settings/diskfull/Wobblemere.log.tmp"
  # Wine maps Unix permissions, but root writes anyway: then the folder is made immutable, and where
  # that is not allowed either, a folder takes the log's name so that the file cannot be created.
  readonly_dir=$work/settings/readonly
  chmod 555 "$readonly_dir"
  readonly_how="chmod 555"
  if touch "$readonly_dir/.probe" 2>/dev/null; then
    rm -f "$readonly_dir/.probe"
    chmod 755 "$readonly_dir"
    if chattr +i "$readonly_dir" 2>/dev/null; then
      readonly_how="chattr +i (root ignores chmod 555)"
    else
      mkdir "$readonly_dir/Wobblemere.log"
      readonly_how="a folder named Wobblemere.log (root ignores chmod 555, chattr not allowed)"
    fi
  fi
}

long_path_folder() {
  # A folder whose settings path, and so the log's, is longer than Windows' MAX_PATH (260).
  long_dir=$work/settings/long
  while [ ${#long_dir} -lt 240 ]; do long_dir=$long_dir/wobblemere-folder-with-a-long-name; done
  long_dir=${long_dir:0:248}
  mkdir -p "$long_dir"
  cp Wobblemere.ini "$long_dir/Wobblemere.ini"
}

# The calls of both trace programs: every scenario with every settings folder.
trace_arguments() {
  linux_args=()
  wine_args=(--host "$(winpath "$win/standin/ScriptHookRDR2.dll")" --script "$(winpath "$win/Wobblemere.asi")"
             --inert - "$(winpath "$work/settings/nohost")"
             --inert "$(winpath "$win/standin-partial/ScriptHookRDR2.dll")" "$(winpath "$work/settings/partial")")
  for s in "${scenarios[@]}"; do
    for i in "${settings[@]}"; do
      linux_args+=(--trace "$s" "$work/settings/$i" "$work/linux/$s.$i.trace")
      wine_args+=(--trace "$s" "$(winpath "$work/settings/$i")" "$(winpath "$work/wine/$s.$i.trace")")
    done
    # The shipped settings again, with the log off, unwritable or on a full disk: the same calls.
    for i in nolog readonly diskfull; do
      wine_args+=(--trace "$s" "$(winpath "$work/settings/$i")" "$(winpath "$work/wine-log/$s.$i.trace")")
    done
  done
  wine_args+=(--trace walk_moderate "$(winpath "$long_dir")" "$(winpath "$work/wine-log/walk_moderate.long.trace")")
  mkdir -p "$work/wine-log"

  # The reload scenario writes and rewrites its own settings file, so each side runs it in an empty
  # folder of its own, and its traces stay apart from the others.
  mkdir -p "$reload/linux" "$reload/wine"
  linux_args+=(--trace reload "$reload/linux" "$reload/linux.trace")
  wine_args+=(--trace reload "$(winpath "$reload/wine")" "$(winpath "$reload/wine.trace")")
}

# The script linked into the Linux trace program.
linux_traces() {
  t0=$(stamp)
  "$trace" "${linux_args[@]}"
  echo "wine-e2e: Linux traces (${#scenarios[@]} scenarios x ${#settings[@]} settings files) in $(since "$t0") s"
}

# The Wine prefix, made on the first run.
wine_prefix() {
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
}

# The real DLL under the Windows stand-in host, with the inert checks (no host, a partial one).
wine_traces() {
  t0=$(stamp)
  if ! timeout 300 "$wine" "$win/standin/wobblemere-runner.exe" "${wine_args[@]}" >"$work/runner.log" 2>&1; then
    echo "wine-e2e: FAILED: the runner under Wine failed:" >&2
    cat "$work/runner.log" >&2
    exit 1
  fi
  grep -E "inert check \(" "$work/runner.log" | sed 's/^/wine-e2e: /'
  echo "wine-e2e: Wine traces in $(since "$t0") s"
  if [ "$readonly_how" != "chmod 555" ] && [ -d "$readonly_dir" ]; then chattr -i "$readonly_dir" 2>/dev/null || true; fi
  chmod 755 "$readonly_dir"
}

# Every trace pair identical, and the log's situations calling the host as the shipped file does.
compare_traces() {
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
  for s in "${scenarios[@]}"; do
    for i in nolog readonly diskfull; do
      if ! cmp -s "$work/linux/$s.shipped.trace" "$work/wine-log/$s.$i.trace"; then
        failed=$((failed + 1))
        echo "wine-e2e: FAILED: scenario $s: the shipped settings ($i) call the host differently from the log on" >&2
      fi
    done
  done
  # The platform's reader does not open a path that long either, so the script runs on its defaults.
  if ! cmp -s "$work/linux/walk_moderate.none.trace" "$work/wine-log/walk_moderate.long.trace"; then
    failed=$((failed + 1))
    echo "wine-e2e: FAILED: in a folder with a path too long, the script does not run on its defaults" >&2
  fi
  if ! cmp -s "$reload/linux.trace" "$reload/wine.trace"; then
    failed=$((failed + 1))
    echo "wine-e2e: FAILED: the reload scenario: the real DLL under Wine differs from Linux (- Linux, + Wine):" >&2
    diff -u "$reload/linux.trace" "$reload/wine.trace" | sed -n '3,26p' | sed 's/^/  /' >&2 || true
  fi
  [ "$failed" -eq 0 ] || exit 1
  echo "wine-e2e: the reload scenario (its settings file rewritten, removed and pressed for): identical traces" \
       "($(wc -l <"$reload/linux.trace") lines)"
  echo "wine-e2e: ${#scenarios[@]} scenarios x ${#settings[@]} settings files: identical traces" \
       "($lines lines, $((bytes / 1024)) KiB on each side)"
  echo "wine-e2e: the shipped settings with the log off, in a read-only folder and on a full disk: the same traces;" \
       "at a path too long, the script runs on its defaults"
  # Identical: the Linux copies in $work/linux are enough to look at.
  rm -rf "$work/wine" "$work/wine-log"
}

reader_parity() {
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
  keys=$(($(wc -l <"$work/profile.linux") / ${#corpus[@]}))
  echo "wine-e2e: settings reader parity: ${#corpus[@]} files (the corpus, the shipped file and the test files) x $keys keys identical ($(since "$t0") s)"
}

# The project's version, as the win64 build was configured with it.
read_version() {
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
  [ -n "$version" ] || { echo "wine-e2e: FAILED: no project version in $win/CMakeCache.txt" >&2; exit 1; }
}

# ---- The load log, the version and wobblemere-sim.exe ----

# The log of every load situation, and its findings against wobblemere-sim --check.
check_load_logs() {
  active="Script host: ScriptHookRDR2.dll found with every function Wobblemere needs; the script is active."
  log_says shipped "$active" "$(settings_line shipped)" "  Found and read." "Check of the settings file: no problems found."
  log_says none "$active" "$(settings_line none)" \
    "NO SETTINGS FILE at $(winpath "$work/settings/none/Wobblemere.ini"): the game reads none, so every setting takes its built-in default, with every timing 0: the drunk player falls on every drunk tick and tries to vomit on every vomit tick, as do drunk bystanders." \
    "  Not found there: every setting takes its built-in default. Put Wobblemere.ini in this folder." \
    "Settings in use: every one at its built-in default."
  log_says nohost "Script host: ScriptHookRDR2.dll is not loaded, so Wobblemere stays inactive." "$(settings_line nohost)"
  log_says partial "Script host: ScriptHookRDR2.dll is loaded but lacks worldGetAllPeds, so Wobblemere stays inactive." \
    "$(settings_line partial)"
  for i in "${settings[@]}" nohost partial; do
    [ "$i" = none ] || log_findings_match "$i"
  done
  for i in nolog readonly diskfull; do
    [ ! -f "$work/settings/$i/Wobblemere.log" ] || fail "a Wobblemere.log in the $i folder"
  done
  [ ! -f "$long_dir/Wobblemere.log" ] || fail "a Wobblemere.log at a path longer than MAX_PATH"
  # A log is written under a temporary name and renamed; only the full disk's device link may stay.
  leftover=$(find "$work/settings" -name 'Wobblemere.log.tmp' ! -path '*/diskfull/*' | head -n 3)
  [ -z "$leftover" ] || fail "a temporary log left behind: $leftover"
  echo "wine-e2e: Wobblemere.log: with the host, without it, with a host missing a function, with and" \
       "without a settings file; none with WRITE_LOG=0, in a read-only folder ($readonly_how), on a full disk or at a path too long"
}

check_reload_log() {
  # The reload scenario's log: the load log, then one section per reload, in order: the new file (what
  # it changed), the same file again (nothing), the file gone (kept), the key switched off; the press
  # after that reloads nothing.
  rlog=$reload/wine/Wobblemere.log
  [ -f "$rlog" ] || fail "no Wobblemere.log in the reload scenario's folder"
  tr -d '\r' <"$rlog" >"$reload/log"
  # No section at all must reach the message below, not stop the script (pipefail).
  headers=$(grep '^Reload [0-9]* of the settings (RELOAD_KEY) at ' "$reload/log" | cut -d' ' -f2 | tr '\n' ' ' || true)
  [ "$headers" = "1 2 3 4 " ] || { cat "$reload/log" >&2; fail "the reload log's sections are \"$headers\", not 1 to 4"; }
  read_again="  Read again: every setting, and everything the script counts or has drawn, is back to its load value."
  section_says 1 "Settings file: $(winpath "$reload/wine/Wobblemere.ini")" "$read_again" \
    "Settings changed by this reload (12):" "  [GENERAL] SING_KEY = 71 (was 84)" "  [MODERATELY_DRUNK] MIN_TIME = 2 (was 40)" \
    "  [MODERATELY_DRUNK] STAY_DOWN_MAX = 2 s (was 5 s)"
  # The scenario's files leave most timings out, so the checker has plenty to say: only that it spoke.
  section 1 | grep '^Check of the settings file: ' >/dev/null || { section 1 >&2; fail "reload 1's section has no check of the file"; }
  section_says 2 "$read_again" "Settings changed by this reload: none."
  section_says 3 "  Not read: it is missing, cannot be read or holds no setting. The settings in use are kept unchanged."
  section_says 4 "$read_again" "  [GENERAL] RELOAD_KEY = 0 (was 120)"
  head -n 1 "$reload/log" | grep -xF "Wobblemere $version" >/dev/null || fail "the reload scenario's log does not start with the load log"
  echo "wine-e2e: Wobblemere.log after the reload scenario: the load log, then four reload sections in order" \
       "(the changes, none, the file gone and kept, the key switched off)"
}

check_version_resource() {
  # The version resource, as a file's properties show it.
  "$wine" "$win/standin/wobblemere-runner.exe" --version-info "$(winpath "$win/Wobblemere.asi")" \
    "$(winpath "$win/wobblemere-sim.exe")" >"$work/version-info" 2>&1 || { cat "$work/version-info" >&2; fail "no version resource"; }
  for binary in Wobblemere.asi wobblemere-sim.exe; do
    grep -qF "$binary: $version.0 FileVersion=$version ProductVersion=$version OriginalFilename=$binary " "$work/version-info" ||
      { cat "$work/version-info" >&2; fail "$binary does not carry version $version"; }
  done
  echo "wine-e2e: version $version in the file properties of Wobblemere.asi and wobblemere-sim.exe"
}

compare_sim_exe() {
  # wobblemere-sim.exe against the Linux build: the same findings and exit statuses, the same preview.
  t0=$(stamp)
  [ "$(same_output --version --version)" = 0 ] && grep -qxF "wobblemere-sim $version" "$work/sim.linux" ||
    fail "wobblemere-sim --version does not say $version"
  for f in Wobblemere.ini "$broken" tests/ini-corpus/latin1.ini; do
    for form in text json; do
      args=(--check "$f")
      [ "$form" = json ] && args+=(--json)
      rc=$(same_output "--check $f ($form)" "${args[@]}")
      if [ "$f" = Wobblemere.ini ]; then [ "$rc" = 0 ] || fail "the shipped file does not check clean"
      else [ "$rc" = 1 ] || fail "$f checks without errors"; fi
    done
  done
  same_output "--json preview of the built-in evening" --ini Wobblemere.ini --json --no-plot >/dev/null
  # Many evenings run in child processes of the program (_spawnv on Windows): the same figures.
  same_output "--compare --runs 2 --json" --compare Wobblemere.ini "$broken" --runs 2 --json >/dev/null
  echo "wine-e2e: wobblemere-sim.exe: --version, --check (text and JSON) of the shipped file and two broken" \
       "ones, the --json preview of the built-in evening and a --compare over two seeds (child processes)" \
       "identical to Linux ($(since "$t0") s)"
}

check_zip() {
  # What a player downloads: the zip named with the version, holding the DLL, the .exe and the texts.
  cmake --build --preset win64 --target package >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; fail "cpack"; }
  zip=$win/Wobblemere-$version-win64.zip
  [ -f "$zip" ] || fail "no $zip"
  listing=$(unzip -Z1 "$zip")
  grep -qF "## $version" CHANGELOG.md || fail "CHANGELOG.md has no entry for $version"
  echo "wine-e2e: $(basename "$zip"):" $listing
  # Its layout, the FOMOD installer and what each of its choices puts into a game folder (each
  # settings file checked with wobblemere-sim --check), and its texts made from the README as it is.
  python3 scripts/release_texts.py check-zip "$zip" "$sim" >"$work/zip-check.txt" 2>&1 ||
    { cat "$work/zip-check.txt" >&2; fail "the zip's layout, installer or texts (scripts/release_texts.py check-zip)"; }
  sed 's/^release_texts: /wine-e2e: /' "$work/zip-check.txt"
}

# ---- wobblemere-sim.exe, double-clicked in the unpacked zip ----
# Started as Explorer starts it, with no arguments (a double-click) or with the path of one file (a
# drop), with no browser opened (WOBBLEMERE_PREVIEW_NO_BROWSER) and no one at the keyboard: a wait
# for Enter reads the end of the input and goes on. With no arguments it previews the Wobblemere.ini
# at the top of the zip, one folder up from it. scripts/wine-paths.sh does the same in folders named
# in other scripts and with characters a shell would expand.

# The zip unpacked once for each case: as shipped, with a broken file, without one, read-only.
unpack_players() {
  t0=$(stamp)
  for case in shipped broken missing readonly; do
    mkdir -p "$players/$case"
    unzip -q "$zip" -d "$players/$case"
  done
  cp "$broken" "$players/broken/Wobblemere.ini"
  rm "$players/missing/Wobblemere.ini"
}

preview_shipped() {
  # The shipped file: the page beside it, named after it, the same page as the Linux build writes for
  # the same file but for the file's path.
  preview "$players/shipped"
  [ "$preview_rc" = 0 ] || { cat "$work/preview.txt" >&2; fail "wobblemere-sim.exe double-clicked with the shipped file: exit status $preview_rc"; }
  page="$players/shipped/Wobblemere preview.html"
  preview_said "the shipped file" "no problems found" "The preview page is \"$(winpath "$page")\""
  [ -f "$page" ] || fail "wobblemere-sim.exe double-clicked wrote no page beside the settings file"
  "$sim" --ini "$players/shipped/Wobblemere.ini" --no-plot --timeline none --report "$work/preview.linux.html" >/dev/null ||
    fail "wobblemere-sim could not write the Linux page to compare the Windows preview with"
  sed "s|$(sed_literal "$(winpath "$players/shipped/Wobblemere.ini")")|$players/shipped/Wobblemere.ini|g" "$page" \
    >"$work/preview.wine.html"
  cmp -s "$work/preview.linux.html" "$work/preview.wine.html" ||
    { diff "$work/preview.linux.html" "$work/preview.wine.html" | head -n 20 >&2 || true; fail "the Windows preview page differs from Linux"; }
}

preview_broken() {
  # A file with mistakes: listed in the window and at the top of the page, and the page still comes.
  preview "$players/broken"
  [ "$preview_rc" = 0 ] || { cat "$work/preview.txt" >&2; fail "wobblemere-sim.exe with a broken file: exit status $preview_rc"; }
  preview_said "a broken file" ": error: " "The preview shows what the game would make of the file as it is."
  grep -qF '<section id="findings" class="errors">' "$players/broken/Wobblemere preview.html" ||
    fail "the page for a broken file does not open with its errors"
}

preview_dropped() {
  # A settings file dropped on the program is the one checked, and its page is named after it: the
  # shipped file's page stays.
  preview "$players/shipped" "$(winpath "$players/shipped/Presets/wild.ini")"
  [ "$preview_rc" = 0 ] && [ -f "$players/shipped/Presets/wild preview.html" ] && [ -f "$page" ] ||
    { cat "$work/preview.txt" >&2; fail "wobblemere-sim.exe did not write wild preview.html for the wild.ini dropped on it"; }
  preview_said "a dropped file" "Checking \"$(winpath "$players/shipped/Presets/wild.ini")\""
}

preview_missing() {
  # No settings file: says first what the game does then, still previews that (its page carries the
  # same line) and exits with the status of a preview without its settings file; the window waits
  # for Enter when it is its own.
  preview "$players/missing"
  [ "$preview_rc" = 3 ] || { cat "$work/preview.txt" >&2; fail "wobblemere-sim.exe without a settings file: exit status $preview_rc"; }
  preview_said "no settings file" "NO SETTINGS FILE at $(winpath "$players/missing")\\Wobblemere.ini: the game reads none"
  grep -qF 'class="alarm"' "$players/missing/Wobblemere preview.html" ||
    fail "the page without a settings file does not open with what the game does then"
}

preview_readonly() {
  # A folder that cannot be written: the page goes to the temporary folder. As root only an immutable
  # folder refuses writes.
  readonly_note="not tried: chattr +i not allowed here"
  readonly_top=$players/readonly
  chmod 555 "$readonly_top"
  if touch "$readonly_top/.probe" 2>/dev/null; then
    rm -f "$readonly_top/.probe"
    chattr +i "$readonly_top" 2>/dev/null && readonly_note=ok
  else
    readonly_note=ok
  fi
  if [ "$readonly_note" = ok ]; then
    preview "$players/readonly"
    chattr -i "$readonly_top" 2>/dev/null || true
    chmod 755 "$readonly_top"
    [ "$preview_rc" = 0 ] || { cat "$work/preview.txt" >&2; fail "wobblemere-sim.exe in a read-only folder: exit status $preview_rc"; }
    temp_page=$(sed -n 's/^The preview page is "\(.*\)"$/\1/p' "$work/preview.txt")
    case "$temp_page" in *\\Temp\\"Wobblemere preview.html") ;; *) cat "$work/preview.txt" >&2; fail "the page of a read-only folder is not in %TEMP%: $temp_page";; esac
    [ -f "$("$wine" winepath -u "$temp_page" 2>/dev/null | tr -d '\r')" ] || fail "no page at $temp_page"
    [ ! -f "$readonly_top/Wobblemere preview.html" ] || fail "a page in the read-only folder"
    readonly_note="the page in %TEMP%"
  fi
}

# The double-click's summary line.
report_double_click() {
  chmod -R u+w "$players" 2>/dev/null || true
  echo "wine-e2e: wobblemere-sim.exe double-clicked in the zip: the shipped file (page identical to Linux), a broken" \
       "one, one dropped on it (its own page), none (what the game does then, first, and the page of the built-in defaults), a read-only folder ($readonly_note) ($(since "$t0") s)"
}

main() {
  find_wine
  build
  check_imports
  prepare_work
  settings_folders
  log_situation_folders
  long_path_folder
  trace_arguments
  linux_traces
  wine_prefix
  wine_traces
  compare_traces
  reader_parity
  read_version
  check_load_logs
  check_reload_log
  check_version_resource
  compare_sim_exe
  check_zip
  unpack_players
  preview_shipped
  preview_broken
  preview_dropped
  preview_missing
  preview_readonly
  report_double_click
}

main "$@"
