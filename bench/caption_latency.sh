#!/bin/sh
# Keys on a real X server while the thumbnails of a cold pass over 2,000 generated 12-megapixel
# JPEGs are made (bench/responsiveness makes the folder): the title and the viewer after each key,
# and the last picture after a burst of keys, in the real program and in Geeqie (the peer), each
# under xvfb-run on a screen of 1600 x 1000 with a private home and an empty thumbnail cache, with
# "stress-ng --cpu 4" beside (LOAD_CPUS=0: none) (bench/caption_latency.py). Builds the program and
# the responsiveness benchmark in build-bench (release) unless BUILD names another build folder,
# and installs what is missing.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
# The peers and tools of this benchmark alone (scripts/packages/bench/caption-latency.txt).
peers=""
for p in $(sed 's/#.*//' scripts/packages/bench/caption-latency.txt); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || peers="$peers $p"
done
bench_install_x11 $peers
bench_build responsiveness
bench_build lumora
BIN=$(cd "$BUILD/bin" && pwd)
"$BIN/responsiveness" "$BIN/responsiveness-bench" --folder-only 2>/dev/null
bench_work
status=0
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 bench/caption_latency.py "$BIN/lumora" \
    "$BIN/responsiveness-bench/photos" "$WORK" || status=$?
exit $status
