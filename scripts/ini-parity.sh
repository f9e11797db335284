#!/usr/bin/env bash
# The portable settings reader against the platform's GetPrivateProfileIntA (Wine's, under Wine) on
# generated settings files: mutations of the hand-made corpus and the shipped file, and files made
# from scratch (tools/parity/ini_generator.h). Every key of the settings table, with its default and
# with a sentinel default, must read the same from every file.
#
#   bash scripts/ini-parity.sh [files [run seed]]     default: 2500 files, seed 1
#
# The test command runs the default; `bash scripts/ini-parity.sh 100000` is the long run. Files are
# made, read and compared in batches, each batch's platform answers from one Wine process. Files
# that read differently are kept in build/win64/ini-parity/differing for a look.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

files=${1:-2500}
seed=${2:-1}
batch=${WOBBLEMERE_PARITY_BATCH:-2500}

source scripts/timing.sh

t0=$(stamp)
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$jobs" --target wobblemere-profile-dump >/dev/null
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$jobs" --target wobblemere-ini-parity >/dev/null
echo "ini-parity: built in $(since "$t0") s"

source scripts/wine-env.sh

parity=$root/build/dev/tools/parity/wobblemere-ini-parity
dump=$root/build/win64/standin/wobblemere-profile-dump.exe
work=$root/build/win64/ini-parity
rm -rf "$work"
mkdir -p "$work"
seeds=(tests/ini-corpus/*.ini Wobblemere.ini tools/e2e/ini/*.ini)

t0=$(stamp)
failed=0
bytes=0
otherhalf=0
for ((first = 0; first < files; first += batch)); do
  count=$((files - first < batch ? files - first : batch))
  dir=$work/batch
  rm -rf "$dir"
  "$parity" generate "$seed" "$first" "$count" "$dir" "${seeds[@]}"
  bytes=$((bytes + $(du -sb "$dir" | cut -f1)))
  if ! timeout 1800 "$wine" "$dump" "$(winpath "$work/platform.dump")" "$(winpath "$dir")" "$first" "$count" \
       >"$work/platform.log" 2>&1; then
    echo "ini-parity: FAILED: the platform's reader under Wine failed on files $first-$((first + count - 1)):" >&2
    cat "$work/platform.log" >&2
    exit 1
  fi
  if [ "$first" -eq 0 ]; then sed 's/^/ini-parity: /' "$work/platform.log"; fi
  if ! "$parity" check "$dir" "$first" "$count" "$work/platform.dump" "$work/differing" >"$work/check.log" 2>&1; then
    failed=1
    sed 's/^/  /' "$work/check.log" | head -n 40 >&2
  fi
  n=$(sed -n 's/^\([0-9]*\) UTF-16 files of odd length.*/\1/p' "$work/check.log")
  otherhalf=$((otherhalf + ${n:-0}))
  echo "ini-parity: $((first + count)) of $files files read ($(since "$t0") s)"
done
rm -rf "$work/batch"

if [ "$failed" -ne 0 ]; then
  echo "ini-parity: FAILED: the portable reader differs from the platform's (seed $seed); the files are in" \
       "$work/differing" >&2
  exit 1
fi
echo "ini-parity: $files generated files (seed $seed, $((bytes / 1048576)) MiB) x every key, with its default" \
     "and with a sentinel: identical answers ($(since "$t0") s)"
# The platform reads the last byte of an odd-length UTF-16 file with whatever byte follows its copy
# of the file in memory; both readings count as the platform's (docs/settings-reader.md).
if [ "$otherhalf" -gt 0 ]; then
  echo "ini-parity: UTF-16 files of odd length read as if a non-zero byte followed them: $otherhalf"
fi
