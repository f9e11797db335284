#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are present. As root it installs the
# missing ones; otherwise it prints the exact command to run and stops.
set -euo pipefail

packages=(
  cmake make g++ pkg-config python3
  time  # /usr/bin/time: the CPU seconds of scripts/find-bench.sh and sim-runs-bench.sh
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libcli11-dev
  g++-mingw-w64-x86-64-posix wine64 unzip
  clang libclang-rt-14-dev valgrind
  chromium firefox-esr fonts-dejavu-core nodejs emscripten
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm installs the browser checks' library (package-lock.json). Debian ships it as a package of its
# own; a nodejs from elsewhere (NodeSource) brings its own npm, which must not be replaced.
command -v npm >/dev/null || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
