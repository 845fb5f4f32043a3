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
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# A first start, unattended, sets up the store: the start below asks nothing of a new user.
QT_QPA_PLATFORM=offscreen LUMORA_QUIT_WHEN_READY=1 "$program" >/dev/null 2>&1
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
    program="$1"; file="$2"; socket="$XDG_RUNTIME_DIR/$(basename "$program").sock"
    listening() { ss -xl | grep -c "$socket" || true; }
    (cd "$LUMORA_REGISTRY_DIR/first" && exec "$program" >/dev/null 2>&1) &
    first=$!
    xdotool search --sync --onlyvisible --name "^Lumora" >/dev/null
    [ "$(listening)" = 1 ] || { echo "the first copy does not listen"; kill $first; exit 1; }
    before=$(cat "$LUMORA_REGISTRY_DIR"/* 2>/dev/null | md5sum)
    status=0
    timeout 60 "$program" "$file" >/dev/null 2>&1 || status=$?
    [ "$(cat "$LUMORA_REGISTRY_DIR"/* 2>/dev/null | md5sum)" = "$before" ] || { echo "the second copy wrote settings"; kill $first; exit 1; }
    [ $status = 0 ] || { echo "the second copy ended with $status"; kill $first; exit 1; }
    [ "$(listening)" = 1 ] || { echo "the second copy listens"; kill $first; exit 1; }
    tries=0
    until xdotool search --onlyvisible --name "^Lumora - $(basename "$file")" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -lt 150 ] || { echo "the first copy never showed the file"; kill $first; exit 1; }
        sleep 0.2
    done
    windows=$(xdotool search --onlyvisible --name "^Lumora" | wc -l)
    [ "$windows" = 1 ] || { echo "$windows windows named Lumora"; kill $first; exit 1; }
    kill -9 $first
    wait $first 2>/dev/null || true
    # The socket left behind answers nobody: the next copy listens at once.
    (cd "$LUMORA_REGISTRY_DIR/first" && exec "$program" >/dev/null 2>&1) &
    next=$!
    tries=0
    until [ "$(listening)" = 1 ]; do
        tries=$((tries + 1))
        [ $tries -lt 100 ] || { echo "the next copy does not listen"; kill $next; exit 1; }
        sleep 0.1
    done
    # A name relative to the working folder of the copy that hands it over.
    xdotool search --sync --onlyvisible --name "^Lumora" >/dev/null
    status=0
    (cd "$LUMORA_REGISTRY_DIR/elsewhere" && timeout 60 "$program" relative.bmp >/dev/null 2>&1) || status=$?
    [ $status = 0 ] || { echo "the copy started elsewhere ended with $status"; kill $next; exit 1; }
    tries=0
    until xdotool search --onlyvisible --name "^Lumora - relative.bmp" >/dev/null 2>&1; do
        tries=$((tries + 1))
        [ $tries -lt 150 ] || { echo "the running copy never showed the file named from elsewhere"; kill $next; exit 1; }
        sleep 0.2
    done
    kill $next
    wait $next 2>/dev/null || true
' second "$program" "$store/second.bmp"
