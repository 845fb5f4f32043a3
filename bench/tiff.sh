#!/bin/sh
# The TIFF codec against libtiff's tiffcp (see bench/tiff.cpp): installs the peer when it is
# missing, builds the benchmark in build-bench (release) unless BUILD names another build folder,
# then runs it in WORK.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
bench_work

command -v tiffcp >/dev/null || bench_install libtiff-tools

bench_build tiff
"$BUILD/bin/tiff" "$WORK" "$(command -v tiffcp)"
