# Sourced by the scripts that run Windows programs under Wine: the Wine binary, a 64-bit prefix of
# the project's own under build/win64 (created on first use), quiet and without a display, and
# winpath for Unix paths as Wine's Z: drive sees them. Expects to be sourced from the project root.
wine=${WOBBLEMERE_WINE:-/usr/lib/wine/wine64}
if [ ! -x "$wine" ]; then
  echo "$0: $wine not found (Debian package wine64)" >&2
  exit 1
fi

export WINEPREFIX=$(pwd)/build/win64/wineprefix
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko installers on the prefix's first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY=

winpath() { local p=$1; echo "Z:${p//\//\\}"; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  timeout 120 "$wine" cmd /c exit >"$WINEPREFIX.log" 2>&1 || {
    echo "$0: creating the Wine prefix failed:" >&2
    cat "$WINEPREFIX.log" >&2
    exit 1
  }
fi
