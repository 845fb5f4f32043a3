#!/bin/sh
# The screenshot check: a picture of a magenta and a cyan half, shown by the program through
# lumora_shot.sh, shows both colours on the screen (the tool windows that float over the
# window may cover much of it). Exits 77 (skipped) without
# xvfb-run, xdotool or ImageMagick. "check_shot.sh --shown SHOT.png" is the check alone, which
# lumora_shot.sh repeats on new shots until the program has drawn the picture.
set -e
fraction() {
    convert "$2" -alpha off -fill black +opaque "$1" -fill white -opaque "$1" -format '%[fx:mean]' info:
}
shown() {
    magenta=$(fraction '#FF00FF' "$1")
    cyan=$(fraction '#00FFFF' "$1")
    echo "magenta $magenta, cyan $cyan of the screen"
    awk -v m="$magenta" -v c="$cyan" 'BEGIN { exit !(m > 0.005 && c > 0.005) }'
}
if [ "$1" = --shown ]; then
    shown "$2"
    exit
fi
for tool in xvfb-run xdotool import convert compare; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 200x300 xc:'#FF00FF' -size 200x300 xc:'#00FFFF' +append "$work/halves.png"
LUMORA="$1" "$(dirname "$0")/lumora_shot.sh" "$work/halves.png" "$2" "$0" --shown
shown "$2"
