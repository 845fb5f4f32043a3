#!/bin/sh
# The GIF codec and the animation on its logical screen against giflib's gif2rgb, gifsicle and
# ImageMagick (see bench/gif.cpp): installs the peers
# when they are missing, builds the benchmark in build-bench (release) unless BUILD names another
# build folder, then runs it in WORK.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
bench_work
CONVERT=/usr/bin/convert

missing=""
command -v gif2rgb >/dev/null || missing="$missing giflib-tools"
command -v gifsicle >/dev/null || missing="$missing gifsicle"
[ -x "$CONVERT" ] || missing="$missing imagemagick"
bench_install $missing

bench_build gif
"$BUILD/bin/gif" "$WORK" "$CONVERT"
