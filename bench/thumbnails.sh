#!/bin/sh
# The thumbnail grid against vipsthumbnail (libvips-tools). Makes the fixtures once in the build
# folder (bench_photographs in bench_common.sh). Installs what is missing, builds bench/thumbnails
# in build-bench (release) unless BUILD names another build folder, then runs it on the fixtures.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
mkdir -p "$BUILD/thumbnail_fixtures"
# vipsthumbnail writes a relative output name beside its input: the folder goes in whole.
FIXTURES=$(cd "$BUILD/thumbnail_fixtures" && pwd)

bench_photographs "$FIXTURES"

bench_build thumbnails
exec "$BUILD/bin/thumbnails" "$FIXTURES" "$BUILD/thumbnail_work" "$@"
