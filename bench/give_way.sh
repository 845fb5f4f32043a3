#!/bin/sh
# Long loads give way to the user (bench/give_way.py): Right during the decode of a progressive
# 8000 x 6000 photograph, a second start handing over another file while a 20 MB RTF file is read
# and filled in, and the first key typed once that file opens; in the real program and in Geeqie
# (the peer), under xvfb-run on a screen of 1600 x 1000 managed by openbox. The files are made from
# a desktop background (bench_photo) and generated text, in WORK when it names a folder (kept),
# else in a temporary folder; PHOTO_SIZE (8000x6000) and RTF_MB (20) make them smaller for a trial
# run. RUNS=N runs each N times (3); LOAD_CPUS=N runs "stress-ng --cpu N" beside (none by default).
# Builds the program in build-bench (release) unless BUILD names another build folder, or PROGRAM
# names a program to run as it is, and installs what is missing.
set -e
cd "$(dirname "$0")/.."
. bench/bench_common.sh
BUILD=${BUILD:-build-bench}
PHOTO_SIZE=${PHOTO_SIZE:-8000x6000}
RTF_MB=${RTF_MB:-20}
# The peers and tools of this benchmark alone (scripts/packages/bench/give-way.txt).
bench_install_x11 $(bench_missing give-way)
if [ -z "${PROGRAM:-}" ]; then
    bench_build lumora
    PROGRAM=$(cd "$BUILD/bin" && pwd)/lumora
fi
bench_work
bench_photo "$WORK"
files="$WORK/give-way-$PHOTO_SIZE-$RTF_MB"
if [ ! -f "$files/complete" ]; then
    mkdir -p "$files/pictures" "$files/texts"
    "$CONVERT" "$PHOTO" -resize "$PHOTO_SIZE^" -gravity center -extent "$PHOTO_SIZE" -attenuate 0.3 \
        +noise Gaussian -quality 92 -interlace JPEG "$files/pictures/big.jpg"
    "$CONVERT" "$PHOTO" -resize 1600x1200 -quality 90 "$files/pictures/next.jpg"
    /usr/bin/python3 - "$files/texts/big.rtf" "$RTF_MB" <<'PY'
import sys
path, mb = sys.argv[1], int(sys.argv[2])
words = "the quick brown fox jumps over the lazy dog while a long letter is read and filled in".split()
with open(path, "w") as f:
    f.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}\\f0\\fs20\n")
    n = 0
    while f.tell() < mb * 1024 * 1024:
        line = " ".join(words[(n + k) % len(words)] for k in range(14))
        f.write("{\\b Paragraph %d.} %s {\\i %s} {\\f1 %s}\\par\n" % (n, line, line, line))
        n += 1
    f.write("}\n")
PY
    printf 'A short letter.\n' > "$files/texts/other.txt"
    touch "$files/complete"
fi
status=0
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 bench/give_way.py "$PROGRAM" "$files" "$WORK" \
    || status=$?
exit $status
