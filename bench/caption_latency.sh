#!/bin/sh
# Keys and memory as a user meets them, in the real program and in Geeqie (the peer): each on
# 2,000 generated photographs of 8 to 16 megapixels (bench/camera_folder), its window maximised
# under openbox on a 1600 x 1000 screen of xvfb-run, with a private home and an empty thumbnail
# cache; 60 keys at 5 a second during the cold pass, bursts of keys, then 200 photographs browsed
# one by one (bench/caption_latency.py). LOAD_CPUS=N runs "stress-ng --cpu N" beside (none by
# default: the targets hold at idle). Builds the program and the folder's maker in build-bench
# (release) unless BUILD names another build folder, and installs what is missing. The photographs
# are made in WORK/photos once when WORK names a folder (kept for the next run), else in a
# temporary folder.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
# The peers and tools of this benchmark alone (scripts/packages/bench/caption-latency.txt).
bench_install_x11 $(bench_missing caption-latency)
bench_build camera_folder
bench_build lumora
BIN=$(cd "$BUILD/bin" && pwd)
bench_work
"$BIN/camera_folder" "$WORK"
status=0
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 bench/caption_latency.py "$BIN/lumora" \
    "$WORK/photos" "$WORK" || status=$?
exit $status
