#!/bin/sh
# Starts from a shell on a virtual screen under openbox, as a user types them:
# - a first start given a name that names nothing says so in a message that takes the keyboard,
#   and lists the shell's folder, showing its picture;
# - a first start given a picture by a name relative to the shell's folder shows that picture;
# - a later start while that copy hangs (stopped with SIGSTOP, as one stuck in a long task) waits
#   no longer than its answer time (LUMORA_HAND_OVER_WAIT: 1 s here instead of 20 s; a stopped copy
#   never answers, so no load on the machine changes the outcome), then says so in a message box
#   and on standard error and ends with status 1, without a main window, a setting written
#   or a socket of its own; the stopped copy, once it goes on, takes the next start's picture.
# Exits 77 (skipped) without xvfb-run, xdotool, xprop, ss or openbox.
set -e
program="$1"
picture="$2"
. "$(dirname "$0")/desktop_store.sh"
mkdir -p "$store/shell/photos" "$store/elsewhere"
cp "$picture" "$store/shell/photos/beach.bmp"
cp "$picture" "$store/shell/shore.bmp"
cp "$picture" "$store/elsewhere/harbour.bmp"
cp "$picture" "$store/elsewhere/pier.bmp"
# The store set up by an unattended first start: the starts below ask nothing.
QT_QPA_PLATFORM=offscreen LUMORA_QUIT_WHEN_READY=1 "$program" >/dev/null 2>&1
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" sh -c '
    program="$1"; store="$2"; socket="$XDG_RUNTIME_DIR/$(basename "$program").sock"
    . "$LUMORA_X11_STEPS"
    start_openbox
    first=""; later=""
    fail() {
        echo "$1"
        stop_program "$first"
        stop_program "$later"
        exit 1
    }
    listening() { ss -xl | grep -c "$socket" || true; }
    # Whether the process runs (an ended child waits as a zombie until it is waited for).
    running() { [ -e /proc/$1 ] && ! grep -q "^[0-9]* ([^)]*) Z" /proc/$1/stat 2>/dev/null; }
    title() { xdotool search --onlyvisible --name "^Lumora" getwindowname %@ 2>/dev/null | tr "\n" " " || true; }
    # Waits up to 4 minutes (a start on a busy machine) for a window whose title matches.
    appears() {
        tries=0
        until xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
            tries=$((tries + 1))
            [ $tries -lt 1200 ] || fail "no window \"$1\" came (the titles are \"$(title)\")"
            sleep 0.2
        done
    }

    # A first start, from the shell folder, with a name that names nothing there.
    (cd "$store/shell" && exec "$program" missing.jpg >/dev/null 2>&1) &
    first=$!
    missing_box() {
        box=$(xdotool search --all --onlyvisible --pid $first --name "^Warning\$" 2>/dev/null | head -n 1) && [ -n "$box" ]
    }
    await missing_box || fail "the first start with a missing file showed no message (the titles are \"$(title)\")"
    activate "$box" || fail "the message of the first start with a missing file never became the active window"
    timeout 60 xdotool key --clearmodifiers Return
    appears "^Lumora - shore.bmp\$"
    stop_program "$first"
    first=""
    sockets() { [ "$(listening)" = "$listening_wanted" ]; }
    listening_wanted=0
    await sockets || fail "the first start with a missing file still listens"

    # The first start, from the shell folder, with a name relative to it.
    (cd "$store/shell" && exec "$program" photos/beach.bmp >/dev/null 2>&1) &
    first=$!
    appears "^Lumora - beach.bmp\$"
    listening_wanted=1
    await sockets || fail "the first copy does not listen"

    # It hangs; a later start gives up on it after its answer time and says so.
    kill -STOP $first
    before=$(cat "$store"/*.reg | md5sum)
    (cd "$store/elsewhere" && exec env LUMORA_HAND_OVER_WAIT=1000 "$program" harbour.bmp >/dev/null 2>"$store/later.err") &
    later=$!
    tries=0
    until box=$(xdotool search --onlyvisible --pid $later 2>/dev/null | head -1) && [ -n "$box" ]; do
        tries=$((tries + 1))
        [ $tries -lt 1200 ] || fail "the later start showed nothing (it says \"$(cat "$store/later.err")\")"
        sleep 0.2
    done
    windows=$(xdotool search --onlyvisible --pid $later | wc -l)
    [ "$windows" = 1 ] || fail "the later start shows $windows windows"
    grep -q "Lumora is running already, but it has not answered for 1 second\." "$store/later.err" ||
        fail "standard error says \"$(cat "$store/later.err")\""
    [ "$(listening)" = 1 ] || fail "$(listening) sockets listen"
    activate "$box" || fail "the message of the later start never became the active window"
    timeout 60 xdotool key --clearmodifiers Return
    tries=0
    while running $later; do
        tries=$((tries + 1))
        [ $tries -lt 1200 ] || fail "the later start did not end once its message was answered"
        sleep 0.2
    done
    status=0
    wait $later || status=$?
    later=""
    [ $status = 1 ] || fail "the later start ended with $status"
    [ "$(cat "$store"/*.reg | md5sum)" = "$before" ] || fail "the later start wrote settings"
    [ "$(listening)" = 1 ] || fail "$(listening) sockets listen after the later start"

    # The stopped copy goes on and takes the next start.
    kill -CONT $first
    status=0
    (cd "$store/elsewhere" && timeout 240 "$program" pier.bmp >/dev/null 2>&1) || status=$?
    [ $status = 0 ] || fail "the next start ended with $status"
    appears "^Lumora - pier.bmp\$"
    stop_program "$first"
' shell "$program" "$store"
