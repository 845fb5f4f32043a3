#!/bin/sh
# The peak memory of a cold pass over 2,000 generated 12-megapixel JPEGs (bench/responsiveness
# makes the folder): the real program and Geeqie (the peer), each under xvfb-run on a screen of
# 1600 x 1000 with a private home and an empty thumbnail cache, make the thumbnail of every photo
# (bench/cold_pass.py). Builds the program and the responsiveness benchmark in build-bench
# (release) unless BUILD names another build folder, and installs what is missing.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
# The peers of this benchmark alone (scripts/packages/bench/cold-pass.txt), and GNU time.
bench_install_x11 $(bench_missing cold-pass time)
bench_build responsiveness
bench_build lumora
BIN=$(cd "$BUILD/bin" && pwd)
"$BIN/responsiveness" "$BIN/responsiveness-bench" --folder-only 2>/dev/null
bench_work
status=0
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" python3 bench/cold_pass.py "$BIN/lumora" \
    "$BIN/responsiveness-bench/photos" "$WORK" || status=$?
exit $status
