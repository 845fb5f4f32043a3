#!/bin/sh
# The window caption after a key pressed on a real X server while the thumbnail grid makes a cold
# pass over 2,000 generated 12-megapixel JPEGs (bench/caption_latency.py; at most 100 ms). Builds
# the program and the responsiveness benchmark in build-bench (release) unless BUILD names another
# build folder, makes the folder of photographs with it, empties the program folder's thumbnail
# cache and runs the program under xvfb-run with a private settings store and home.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
bench_install_x11
bench_build responsiveness
bench_build lumora
BIN=$(cd "$BUILD/bin" && pwd)
"$BIN/responsiveness" "$BIN/responsiveness-bench" --folder-only 2>/dev/null
PRIVATE=$(mktemp -d)
trap 'rm -rf "$PRIVATE"' EXIT
mkdir -p "$PRIVATE/store" "$PRIVATE/home" "$PRIVATE/runtime"
chmod 700 "$PRIVATE/runtime"
cat > "$PRIVATE/store/HKEY_LOCAL_MACHINE.reg" <<REG
; Lumora registry store: HKEY_LOCAL_MACHINE

[SOFTWARE\\Qorvex\\Lumora]
"Version"="Lumora v5.001"
"LastDir"="$BIN/responsiveness-bench/photos/"
"Mode"="3"
"TipsOnStart"="False"
"GetStarted"="False"
"CurrentFilter"="1"
"ImageStretch"="True"
"ImageShrink"="True"
"ImageFormat"="*.jpg;#3#3#0#"
"FileDisplayMode"="1"
REG
# A fresh data and thumbnail cache folder each run.
HOME="$PRIVATE/home" XDG_RUNTIME_DIR="$PRIVATE/runtime" LUMORA_REGISTRY_DIR="$PRIVATE/store" \
    XDG_DATA_HOME="$PRIVATE/data" XDG_CACHE_HOME="$PRIVATE/cache" \
    xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" python3 bench/caption_latency.py "$BIN/lumora"
