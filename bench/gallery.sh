#!/bin/sh
# The HTML index wizard's web index of the 200 photographs of the image benchmarks
# (bench_photographs in bench_common.sh, shared with bench/thumbnails.sh) against cp and
# vipsthumbnail (libvips-tools). Installs what is missing, builds bench/gallery in build-bench
# (release) unless BUILD names another build folder, then runs it.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
mkdir -p "$BUILD/thumbnail_fixtures"
FIXTURES=$(cd "$BUILD/thumbnail_fixtures" && pwd)
bench_photographs "$FIXTURES"
command -v vipsthumbnail >/dev/null 2>&1 || bench_install libvips-tools
bench_build gallery
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$BUILD/bin/gallery" "$FIXTURES" "$BUILD/gallery_work" "$@"
