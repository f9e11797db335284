#!/usr/bin/env bash
# The package step refuses a release zip that lacks what the guide and INSTALL.txt promise, says what
# to build first, and leaves no zip behind (not even one an earlier run made); with everything there
# it makes the zip. Runs the package step of a stand-in project (CMakeLists.txt beside this file)
# that uses the real zip's check, in the folder given (a few seconds).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: check.sh BUILD_FOLDER}
rm -rf "$build"
mkdir -p "$build"
zip=$build/Wobblemere-refusal-check.zip
fail() { echo "package-refusal: FAILED: $*" >&2; exit 1; }

# package OMIT: configures with these paths left out and runs the package step; its output in $log.
package() {
  log=$build/package.log
  cmake -S "$here" -B "$build" -DOMIT="$1" >"$log" 2>&1 || { cat "$log" >&2; fail "configuring with OMIT=$1"; }
  cmake --build "$build" --target package >>"$log" 2>&1
}

# The real zip runs the same check: cmake/windows.cmake must set it up before it includes CPack.
awk '/wobblemere_release_contents_check\(/ { set = 1 } /^include\(CPack\)/ { exit !set }' "$here/../../cmake/windows.cmake" ||
  fail "cmake/windows.cmake does not call wobblemere_release_contents_check() before include(CPack)"

package "" || { cat "$log" >&2; fail "the package step refused a zip with everything in it"; }
[ -f "$zip" ] || fail "the package step passed but wrote no zip"
echo "package-refusal: with everything the texts name, the zip is made"

# Each case: what is left out, then the words the refusal must hold.
while IFS='|' read -r omit expect; do
  if package "$omit"; then
    cat "$log" >&2
    fail "the package step made a zip without $omit"
  fi
  grep -qF -- "$expect" "$log" || { cat "$log" >&2; fail "without $omit the package step does not say: $expect"; }
  # The first case runs just after the zip was made: that zip must be gone.
  [ ! -e "$zip" ] || fail "without $omit the package step failed but left $zip from the run before"
  echo "package-refusal: without $omit it fails, saying: $(grep -F -- "$expect" "$log" | head -1 | sed 's/^ *//')"
done <<'CASES'
Preview/Wobblemere Tuner.html;Preview/tuner/|Preview/Wobblemere Tuner.html, Preview/tuner/: the tuner page; build the tuner page first (cmake --preset wasm && cmake --build --preset wasm -j2)
Docs/THIRD-PARTY-NOTICES.txt|Docs/THIRD-PARTY-NOTICES.txt: cmake/windows.cmake installs it
Wobblemere.asi|Wobblemere.asi: cmake/windows.cmake installs it
CASES
echo "package-refusal: passed"
