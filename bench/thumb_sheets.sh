#!/bin/sh
# Thumbnail sheets of the 200 photographs of the image benchmarks (bench_photographs in
# bench_common.sh, shared with bench/thumbnails.sh) against ImageMagick's montage. Installs what is
# missing, builds bench/thumb_sheets in build-bench (release) unless BUILD names another build
# folder, then runs it.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
mkdir -p "$BUILD/thumbnail_fixtures"
FIXTURES=$(cd "$BUILD/thumbnail_fixtures" && pwd)
bench_photographs "$FIXTURES"
[ -x /usr/bin/montage ] || bench_install imagemagick
bench_build thumb_sheets
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$BUILD/bin/thumb_sheets" "$FIXTURES" "$BUILD/thumb_sheets_work" "$@"
