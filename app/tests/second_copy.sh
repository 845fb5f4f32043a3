#!/bin/sh
# Two copies of the program on one settings store on a virtual screen: the second, given a
# picture, hands it to the first and exits 0 without a window of its own or a setting written,
# and the first shows the picture. A picture named relative to the working folder of a later copy,
# another than the running copy's, is shown too. `ss -xl` sees the socket listening in the first copy only;
# after the first is killed outright the next copy listens at once. Exits 77 (skipped) without
# xvfb-run, xdotool or ss.
set -e
program="$1"
picture="$2"
for tool in xvfb-run xdotool ss; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
mkdir -m 700 "$store/runtime"
mkdir "$store/first" "$store/elsewhere"
cp "$picture" "$store/second.bmp"
cp "$picture" "$store/elsewhere/relative.bmp"
export LUMORA_REGISTRY_DIR="$store" XDG_DATA_HOME="$store/data" XDG_CONFIG_HOME="$store/config" HOME="$store" XDG_RUNTIME_DIR="$store/runtime"
LUMORA_X11_STEPS="$(cd "$(dirname "$0")" && pwd)/x11_steps.sh"
export LUMORA_X11_STEPS
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# Minutes for the running copy's answer, not 20 s: a busy machine slows the sanitized program.
export LUMORA_HAND_OVER_WAIT=240000
# A first start, unattended, sets up the store: the start below asks nothing of a new user.
QT_QPA_PLATFORM=offscreen LUMORA_QUIT_WHEN_READY=1 "$program" >/dev/null 2>&1
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" sh -c '
    program="$1"; file="$2"; socket="$XDG_RUNTIME_DIR/$(basename "$program").sock"
    . "$LUMORA_X11_STEPS"
    running=""
    fail() { echo "$1"; stacks "$running"; stop_program "$running"; exit 1; }
    listening() { ss -xl | grep -c "$socket" || true; }
    (cd "$LUMORA_REGISTRY_DIR/first" && exec "$program" >/dev/null 2>&1) &
    running=$!
    await shown "^Lumora" || fail "the first copy shows no window"
    [ "$(listening)" = 1 ] || fail "the first copy does not listen"
    before=$(cat "$LUMORA_REGISTRY_DIR"/* 2>/dev/null | md5sum)
    status=0
    timeout $steps_seconds "$program" "$file" >/dev/null 2>&1 || status=$?
    [ "$(cat "$LUMORA_REGISTRY_DIR"/* 2>/dev/null | md5sum)" = "$before" ] || fail "the second copy wrote settings"
    [ $status = 0 ] || fail "the second copy ended with $status"
    [ "$(listening)" = 1 ] || fail "the second copy listens"
    await shown "^Lumora - $(basename "$file")" || fail "the first copy never showed the file"
    windows=$(xdotool search --onlyvisible --name "^Lumora" | wc -l)
    [ "$windows" = 1 ] || fail "$windows windows named Lumora"
    kill -9 $running
    wait $running 2>/dev/null || true
    # The socket left behind answers nobody: the next copy listens at once, before its window
    # shows.
    (cd "$LUMORA_REGISTRY_DIR/first" && exec "$program" >/dev/null 2>&1) &
    running=$!
    await shown "^Lumora" || fail "the next copy shows no window"
    [ "$(listening)" = 1 ] || fail "the next copy does not listen"
    # A name relative to the working folder of the copy that hands it over.
    status=0
    (cd "$LUMORA_REGISTRY_DIR/elsewhere" && timeout $steps_seconds "$program" relative.bmp >/dev/null 2>&1) || status=$?
    [ $status = 0 ] || fail "the copy started elsewhere ended with $status"
    await shown "^Lumora - relative.bmp" || fail "the running copy never showed the file named from elsewhere"
    stop_program "$running"
' second "$program" "$store/second.bmp"
