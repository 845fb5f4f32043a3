#!/bin/sh
# A start on a large photograph (bench/start_picture.py): how soon the real program's window is on
# the screen and how soon it shows the picture, against Geeqie (the peer) and against the same start
# on the photograph stored baseline plus djpeg's decode of the file, under xvfb-run on a screen of
# 1600 x 1000 managed by openbox. The photographs are made from a desktop background (bench_photo),
# 5120 x 2880 with a camera's grain (about 6.5 MB at quality 92), full colour resolution (4:4:4) and
# Exif orientation 8, progressive and baseline,
# with a one-colour probe of the same size, in WORK when it names a folder (kept), else in a
# temporary folder. RUNS=N starts each N times (5); LOAD_CPUS=N runs "stress-ng --cpu N" beside
# (none by default: the targets hold at idle, and beside the load against Geeqie). Builds the
# program in build-bench (release) unless BUILD names another build folder, and installs what is
# missing.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
# The peers and tools of this benchmark alone (scripts/packages/bench/start-picture.txt).
bench_install_x11 $(bench_missing start-picture)
bench_build lumora
BIN=$(cd "$BUILD/bin" && pwd)
bench_work
bench_photo "$WORK"
if [ ! -f "$WORK/start-photos/complete" ]; then
    mkdir -p "$WORK/start-photos/progressive" "$WORK/start-photos/baseline" "$WORK/start-photos/probe"
    "$CONVERT" "$PHOTO" -resize '5120x2880^' -gravity center -extent 5120x2880 -attenuate 0.3 +noise Gaussian \
        -sampling-factor 1x1 -quality 92 -interlace JPEG "$WORK/start-photos/progressive/photo.jpg"
    "$CONVERT" "$WORK/start-photos/progressive/photo.jpg" -sampling-factor 1x1 -quality 92 -interlace none \
        "$WORK/start-photos/baseline/photo.jpg"
    "$CONVERT" -size 5120x2880 xc:'#ff00ff' -sampling-factor 1x1 -quality 92 "$WORK/start-photos/probe/photo.jpg"
    exiftool -q -overwrite_original -Orientation#=8 "$WORK/start-photos/progressive/photo.jpg" \
        "$WORK/start-photos/baseline/photo.jpg" "$WORK/start-photos/probe/photo.jpg"
    touch "$WORK/start-photos/complete"
fi
status=0
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 bench/start_picture.py "$BIN/lumora" \
    "$WORK/start-photos" "$WORK" || status=$?
exit $status
