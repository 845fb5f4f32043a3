# What the benchmark scripts share; sourced by them from the top folder of the tree, with BUILD
# naming the build folder.

# Installs the Debian packages named, as root or through sudo (nothing when none is named).
bench_install() {
    [ $# -gt 0 ] || return 0
    if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root=sudo; fi
    $as_root apt-get install -y --no-install-recommends "$@"
}

# Prints those of the Debian packages listed in scripts/packages/bench/$1.txt, and of those named
# after it, that are not installed (a benchmark's peers, for bench_install or bench_install_x11).
bench_missing() {
    list=$1
    shift
    for p in $(sed 's/#.*//' "scripts/packages/bench/$list.txt") "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || printf '%s ' "$p"
    done
}

# Installs the tools of the benchmarks that drive the real program on a virtual screen (xvfb-run,
# xdotool, xprop) when they are missing, together with the Debian packages named.
bench_install_x11() {
    missing="$*"
    command -v xvfb-run >/dev/null 2>&1 || missing="$missing xvfb xauth"
    command -v xdotool >/dev/null 2>&1 || missing="$missing xdotool"
    command -v xprop >/dev/null 2>&1 || missing="$missing x11-utils"
    bench_install $missing
}

# The folder a benchmark works in: WORK when the caller names one (kept, so what it made is reused),
# else a new private folder in the temporary folder, removed when the script ends, however it ends.
bench_work() {
    if [ -n "${WORK:-}" ]; then
        mkdir -p "$WORK"
        return
    fi
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/lumora-bench-XXXXXX")
    trap 'rm -rf "$WORK"' EXIT
    trap 'exit 130' INT TERM HUP
}

# Builds the benchmark program TARGET in BUILD (a release build of the benchmarks only).
bench_build() {
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMORA_BENCH=ON -DLUMORA_TESTS=OFF \
        -DLUMORA_DEMOS=OFF >/dev/null
    cmake --build "$BUILD" --target "$1" -j 4 >/dev/null
}

# The 12-megapixel photograph of the image benchmarks: a desktop background from Debian's
# lomiri-wallpapers-16.04 package (a mountain landscape, 3264 x 2448), scaled to 4000 x 3000 and
# saved as a 24-bit BMP in the folder $1 as photo.bmp. Installs the wallpapers and ImageMagick
# when they are missing. Sets PHOTO (the BMP), PHOTO_SOURCE and CONVERT.
bench_photo() {
    CONVERT=/usr/bin/convert
    PHOTO_SOURCE=/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg
    missing=""
    [ -x "$CONVERT" ] || missing="$missing imagemagick"
    [ -f "$PHOTO_SOURCE" ] || missing="$missing lomiri-wallpapers-16.04"
    bench_install $missing
    mkdir -p "$1"
    PHOTO="$1/photo.bmp"
    if [ ! -s "$PHOTO" ] || [ "$PHOTO_SOURCE" -nt "$PHOTO" ]; then
        "$CONVERT" "$PHOTO_SOURCE" -alpha off -resize '4000x3000^' -gravity center -extent 4000x3000 \
            -type TrueColor BMP3:"$PHOTO"
    fi
}

# The photographs of the image benchmarks, made once in the folder $1 (a whole path): 200 JPEGs
# of 10 to 12 megapixels cropped from the photographs of Debian's lomiri-wallpapers-16.04 package
# (enlarged, four shapes, five crop strategies, qualities 70 to 95) and 20 PNGs of the same kind,
# made by vipsthumbnail (libvips-tools). Installs what is missing.
bench_photographs() {
    FIXTURES="$1"
    missing=""
    command -v vipsthumbnail >/dev/null 2>&1 || missing="$missing libvips-tools"
    ls /usr/share/backgrounds/*_by_*.jpg >/dev/null 2>&1 || missing="$missing lomiri-wallpapers-16.04"
    bench_install $missing

    if [ ! -f "$FIXTURES/complete" ]; then
        rm -f "$FIXTURES"/*
        # One line per fixture: source, size, crop, output with its quality. vipsthumbnail enlarges
        # the photograph to cover the size and crops it there.
        list="$FIXTURES/list.txt"
        : > "$list"
        set -- /usr/share/backgrounds/*_by_*.jpg
        count=$#
        i=0
        while [ $i -lt 220 ]; do
            n=$((i % count + 1))
            eval src=\${$n}
            case $((i % 4)) in
            0) size=4000x3000 ;;
            1) size=3840x2700 ;;
            2) size=3000x4000 ;;
            3) size=4200x2600 ;;
            esac
            case $((i % 5)) in
            0) crop=centre ;;
            1) crop=attention ;;
            2) crop=entropy ;;
            3) crop=low ;;
            4) crop=high ;;
            esac
            if [ $i -lt 200 ]; then
                out=$(printf "%s/photo%03d.jpg[Q=%d]" "$FIXTURES" $i $((70 + (i * 7) % 26)))
            else
                out=$(printf "%s/picture%03d.png" "$FIXTURES" $i)
            fi
            echo "$src $size $crop $out" >> "$list"
            i=$((i + 1))
        done
        xargs -P 4 -L 1 sh -c 'vipsthumbnail "$0" -s "$1" -m "$2" -o "$3"' < "$list"
        rm "$list"
        touch "$FIXTURES/complete"
    fi
}
