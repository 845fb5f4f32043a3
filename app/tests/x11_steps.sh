# Steps for the scripts that drive the program on a virtual screen (hand_overs.sh, second_copy.sh,
# session_end.sh, shell_starts.sh), sourced inside xvfb-run with LUMORA_X11_STEPS naming this file.
# Every wait ends: a step that runs out answers false, and `stacks PID` prints what the program was
# doing meanwhile.

# What one step may take, in seconds: a start of the sanitized program takes five seconds on an
# idle machine and over half a minute on a busy one.
steps_seconds=240

steps_watch="$(dirname "$LUMORA_X11_STEPS")/../../framework/testing/watch.sh"

# Prints (to standard error) the stacks of every thread of the program $1 and of what it runs.
stacks() {
    [ -n "$1" ] && kill -0 "$1" 2>/dev/null || return 0
    echo "the stacks of the program (process $1):" >&2
    sh "$steps_watch" --stacks "$1"
}

# Prints (to standard error) the program windows on the screen: for each visible one its id, process, title,
# the window it is transient for and its state; and which window is active.
screen() {
    echo "the windows on the screen (active: $(xdotool getactivewindow 2>/dev/null)):" >&2
    for id in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
        pid=$(xdotool getwindowpid "$id" 2>/dev/null) || continue
        echo "  $id pid=$pid \"$(xdotool getwindowname "$id" 2>/dev/null)\"" \
            "$(xprop -id "$id" WM_TRANSIENT_FOR _NET_WM_STATE _NET_WM_WINDOW_TYPE _NET_WM_USER_TIME 2>/dev/null | tr '\n' ' ')" >&2
    done
}

# Whether the window $1 lies above the window $2 in the window manager's stacking order (false
# when either id is missing).
above() {
    [ -n "$1" ] && [ -n "$2" ] || return 1
    steps_top=""
    for steps_w in $(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed "s/.*# //; s/,//g"); do
        [ $((steps_w)) = $(($1)) ] && steps_top=$1
        [ $((steps_w)) = $(($2)) ] && steps_top=$2
    done
    [ "$steps_top" = "$1" ]
}

# Waits until the command "$@" succeeds, polling, for $steps_seconds at most.
await() {
    steps_deadline=$(($(date +%s) + steps_seconds))
    until "$@"; do
        [ "$(date +%s)" -lt $steps_deadline ] || return 1
        sleep 0.2
    done
}

# The visible window whose title matches $1 (its first), or nothing. (Each call searches anew:
# a search ends in error when a window it looks at goes away meanwhile.)
window() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}
# Whether a window whose title matches $1 is shown; `await shown TITLE` waits for one.
shown() { [ -n "$(window "$1")" ]; }

# Whether the window $steps_id is the active one; if not, asks the window manager to make it so.
steps_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$steps_id" ] && return 0
    xdotool windowactivate "$steps_id" 2>/dev/null
    return 1
}

# Makes the window $1 the active one, as a click on it would: asked again until the window manager
# has done it (a request before it manages the window is lost, and one while a question stands
# over it activates the question; xdotool's --sync would wait for ever).
activate() {
    steps_id=$1
    await steps_active
}

# Starts openbox on the virtual screen and waits until it manages windows.
steps_wm_ready() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
start_openbox() {
    openbox --sm-disable >/dev/null 2>&1 &
    await steps_wm_ready
}

# Ends the program $1 (also a stopped one) as the desktop would, and waits until it has ended, so
# that nothing it writes as it closes comes after the script has removed its store; one that does
# not end within $steps_seconds is killed.
steps_gone() {
    ! kill -0 "$steps_pid" 2>/dev/null || [ "$(cut -d" " -f3 /proc/$steps_pid/stat 2>/dev/null)" = Z ]
}
stop_program() {
    [ -n "$1" ] || return 0
    steps_pid=$1
    kill -CONT "$1" 2>/dev/null || true
    kill "$1" 2>/dev/null || true
    await steps_gone || kill -9 "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
