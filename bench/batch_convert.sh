#!/bin/sh
# Batch conversion against ImageMagick's convert: 100 of the photographs of the image benchmarks
# (bench_photographs in bench_common.sh, shared with bench/thumbnails.sh), turned, fitted into
# 1024 x 768 and saved as JPEGs at quality 75, with one worker and with all. Installs what is
# missing, builds bench/batch_convert in build-bench (release) unless BUILD names another build
# folder, then runs it.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
mkdir -p "$BUILD/thumbnail_fixtures"
FIXTURES=$(cd "$BUILD/thumbnail_fixtures" && pwd)
bench_photographs "$FIXTURES"
[ -x /usr/bin/convert ] || bench_install imagemagick
bench_build batch_convert
exec "$BUILD/bin/batch_convert" "$FIXTURES" "$BUILD/batch_convert_work" "$@"
