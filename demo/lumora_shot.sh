#!/bin/sh
# lumora_shot.sh FILE OUT.png [CHECK...]: starts the program on FILE on a virtual screen
# (xvfb-run, 1280 x 1024), waits until its window names the file and saves the whole screen as
# OUT.png once the file is shown. The window names the file when its load starts, so the screen is
# saved again until the command CHECK... OUT.png succeeds or, without a CHECK, until two shots in a
# row are alike. No step waits on a fixed delay: each waits for its condition, all of them within
# $LUMORA_SHOT_TIMEOUT seconds (default 240, for a loaded machine), and a step that runs out fails
# with the program's output. The program is $LUMORA (default: lumora on the PATH); it runs on a
# settings store of its own.
set -e
[ $# -ge 2 ] || { echo "usage: $0 FILE OUT.png [CHECK...]" >&2; exit 2; }
file=$(realpath "$1")
out=$(realpath -m "$2")
shift 2
program=${LUMORA:-lumora}
limit=${LUMORA_SHOT_TIMEOUT:-240}
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
mkdir -m 700 "$store/runtime"
# The runtime folder is its own, so a copy already running elsewhere does not take the start over.
export LUMORA_REGISTRY_DIR="$store" XDG_DATA_HOME="$store/data" XDG_CONFIG_HOME="$store/config" HOME="$store" XDG_RUNTIME_DIR="$store/runtime"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
deadline=$(($(date +%s) + limit))
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" sh -c '
    program=$1 file=$2 out=$3 log=$4 deadline=$5
    shift 5
    # A first start, unattended, on the same screen, sets up the store: the start below asks
    # nothing of a new user, and its tool windows have places that suit this screen.
    if ! LUMORA_QUIT_WHEN_READY=1 timeout $((deadline - $(date +%s))) "$program" >"$log" 2>&1; then
        echo "the first start did not end well:" >&2
        cat "$log" >&2
        exit 1
    fi
    "$program" "$file" >"$log" 2>&1 &
    pid=$!
    finish() {
        kill $pid 2>/dev/null || true
        rm -f "$out.last.png"
    }
    trap finish EXIT
    # Waits for the condition "$@", polling; fails when the program has ended or time is up.
    await() {
        what=$1
        shift
        until "$@"; do
            if ! kill -0 $pid 2>/dev/null; then
                echo "the program ended before $what:" >&2
                cat "$log" >&2
                exit 1
            fi
            if [ "$(date +%s)" -ge "$deadline" ]; then
                echo "timed out waiting for $what; the program said:" >&2
                cat "$log" >&2
                exit 1
            fi
            sleep 0.2
        done
    }
    named() { xdotool search --onlyvisible --name "^Lumora - $(basename "$file")\$" >/dev/null 2>&1; }
    await "the window to name the file" named
    if [ $# -gt 0 ]; then
        shown() { import -window root "$out" && "$@" "$out" >/dev/null; }
    else
        # Without a check: the same screen twice in a row.
        shown() {
            [ -s "$out" ] && mv "$out" "$out.last.png"
            import -window root "$out" && [ -s "$out.last.png" ] &&
                [ "$(compare -metric AE "$out" "$out.last.png" null: 2>&1)" = 0 ]
        }
    fi
    await "the screen to show the file" shown "$@"
    finish
    wait $pid 2>/dev/null || true
' shot "$program" "$file" "$out" "$store/program.log" "$deadline" "$@"
[ -s "$out" ]
