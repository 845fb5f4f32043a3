#!/bin/sh
# Later starts hand their files to one running copy on a virtual screen under openbox, as a file
# manager starts them, each read back from the running copy's window title:
# - one while the running copy asks a first start's question for 15 s: the later start ends at
#   once, no second copy comes up, and the file is shown once the questions are answered;
# - one while the folders-mode hint is open: shown at once, the hint closed;
# - two started at the same moment while the hint is open: both end at once, one of them shown;
# - one while a large text (20 MB) is read: shown, the text left;
# - a folder, named relative to the later start's working folder, while the reset question is
#   open: that folder opens once the question is answered;
# - a file that does not exist: the later start names it in a message and on standard error and
#   ends with status 1;
# - a file made in the folder shown after it was listed: shown.
# One copy runs at the end. Exits 77 (skipped) without xvfb-run, xdotool, xprop, ss or openbox.
set -e
program="$1"
picture="$2"
# A store of a first start with the tip of the day and the getting-started form switched off: the
# first start asks its questions, and the windows on the screen are the ones the test answers.
. "$(dirname "$0")/desktop_store.sh"
mkdir "$store/first" "$store/a" "$store/b" "$store/c" "$store/d"
for name in a/one a/two a/three b/four c/five; do cp "$picture" "$store/$name.bmp"; done
awk 'BEGIN { printf "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\f0\\fs20 ";
             for (i = 0; i < 1300000; i++) printf "word %d \\b b\\b0 ", i; print "}" }' >"$store/d/large.rtf"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" sh -c '
    program="$1"; store="$2"; socket="$XDG_RUNTIME_DIR/$(basename "$program").sock"
    . "$LUMORA_X11_STEPS"
    start_openbox
    first=""; gone=""
    fail() { echo "$1"; screen; stacks "$first"; stacks "$gone"; stop_program "$gone"; stop_program "$first"; exit 1; }
    listening() { ss -xl | grep -c "$socket" || true; }
    windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
    title() { xdotool search --onlyvisible --name "^Lumora - " getwindowname %@ 2>/dev/null || true; }
    # Waits for a window whose title matches.
    appears() {
        await shown "$1" || fail "no window \"$1\" came (the title is \"$(title)\")"
    }
    # Answers the window whose title matches with a key, as the user does, once it is the active
    # window (a question still open over it would take the key).
    answer() {
        appears "$1"
        activate "$(window "$1")" || fail "the window \"$1\" never became the active one"
        xdotool key --clearmodifiers "$2"
    }
    # A later start from the given folder; it must hand over at once and end with status 0.
    hand_over() {
        status=0
        (cd "$1" && timeout $steps_seconds "$program" "$2" >/dev/null 2>&1) || status=$?
        [ $status = 0 ] || fail "the start with $2 ended with $status"
    }
    hint="^Information: Folders Mode\$"

    # A first start: it asks whether to make a Send To link. A later start meanwhile ends at once,
    # however long the question stands, and no second copy asks it again.
    (cd "$store/first" && exec "$program" >/dev/null 2>&1) &
    first=$!
    appears "^Confirm\$"
    [ "$(listening)" = 1 ] || fail "the first copy does not listen"
    began=$(date +%s)
    hand_over "$store" "$store/a/one.bmp"
    while [ $(($(date +%s) - began)) -lt 15 ]; do sleep 0.5; done
    [ "$(windows "^Confirm\$")" = 1 ] || fail "$(windows "^Confirm\$") copies ask the first start question"
    [ "$(listening)" = 1 ] || fail "$(listening) copies listen"
    case "$(title)" in *one.bmp) fail "the file was shown while start-up asked" ;; esac
    answer "^Confirm\$" alt+n
    answer "^Choose Formats\$" Escape
    appears "^Lumora - one.bmp\$"

    # The hint that comes with it: a file handed over meanwhile is shown at once, and that hint
    # closes (the one that comes next is for the new file).
    appears "$hint"
    open_hint=$(window "$hint")
    hint_closed() { ! xdotool search --onlyvisible --name "$hint" 2>/dev/null | grep -qx "$open_hint"; }
    hand_over "$store" "$store/a/two.bmp"
    appears "^Lumora - two.bmp\$"
    await hint_closed || fail "the hint stayed open over the file handed over"

    # Two starts at the same moment while the hint is open: both end at once, the hint closes,
    # and once both are shown the next hint comes, over the one of them shown last.
    appears "$hint"
    open_hint=$(window "$hint")
    (cd "$store" && timeout $steps_seconds "$program" "$store/a/three.bmp" >/dev/null 2>&1) &
    three=$!
    (cd "$store" && timeout $steps_seconds "$program" "$store/b/four.bmp" >/dev/null 2>&1) &
    four=$!
    wait $three || fail "the start with three.bmp ended with $?"
    wait $four || fail "the start with four.bmp ended with $?"
    await hint_closed || fail "the hint stayed open over the files handed over"
    appears "$hint"
    case "$(title)" in
    *three.bmp) other=three.bmp ;;
    *four.bmp) other=four.bmp ;;
    *) fail "neither start at the same moment was shown: $(title)" ;;
    esac

    # A folder, named from another working folder, while the reset question is open.
    answer "$hint" Return
    answer "^Lumora - $other\$" Escape
    appears "^Confirm\$"
    hand_over "$store" c
    [ "$(title)" = "Lumora - $other" ] || fail "the folder opened under the question: $(title)"
    answer "^Confirm\$" alt+n
    appears "^Lumora - five.bmp\$"
    # The folder brings its hint too; the next start comes while it is open.
    appears "$hint"

    # A name that names nothing: the later start says which, in a message and on standard error,
    # and ends with status 1; the running copy shows nothing new. The message is found among the
    # windows of that start, not by its title alone, which another window may bear; it comes up
    # above the hint of the running copy, which stays above other windows, and takes the keyboard.
    (cd "$store/a" && exec "$program" gone.bmp >"$store/gone.out" 2>&1) &
    gone=$!
    gone_box() {
        box=$(xdotool search --all --onlyvisible --pid $gone --name "^Warning\$" 2>/dev/null | head -n 1) && [ -n "$box" ]
    }
    await gone_box || fail "the start with a missing file showed no message (it said \"$(cat "$store/gone.out")\")"
    # (A search can come back empty while a window it looks at goes away: each is searched until found.)
    hint_id() { hint_window=$(window "$hint") && [ -n "$hint_window" ]; }
    await hint_id || fail "the hint of the running copy went away"
    above "$box" "$hint_window" || fail "the message of the start with a missing file lies under the hint"
    activate "$box" || fail "the message of the start with a missing file never became the active one"
    xdotool key --clearmodifiers Return
    steps_pid=$gone
    await steps_gone || fail "the start with a missing file did not end"
    status=0
    wait $gone || status=$?
    gone=""
    [ $status = 1 ] || fail "the start with a missing file ended with $status"
    grep -q "Unable to locate file $store/a/gone.bmp." "$store/gone.out" ||
        fail "the start with a missing file said: $(cat "$store/gone.out")"
    answer "$hint" Return
    [ "$(title)" = "Lumora - five.bmp" ] || fail "the running copy shows $(title)"

    # A file another program made in the folder shown after it was listed (one of several files,
    # which entering the folders mode again does not list anew): the folder is listed again and
    # the file shown.
    hand_over "$store" "$store/a/one.bmp"
    appears "^Lumora - one.bmp\$"
    answer "$hint" Return
    cp "$store/a/one.bmp" "$store/a/new.bmp"
    hand_over "$store" "$store/a/new.bmp"
    appears "^Lumora - new.bmp\$"

    # A large text being read gives way to a file handed over meanwhile.
    hand_over "$store" "$store/d/large.rtf"
    hand_over "$store" "$store/a/two.bmp"
    appears "^Lumora - two.bmp\$"

    [ "$(windows "^Lumora - ")" = 1 ] || fail "$(windows "^Lumora - ") main windows at the end"
    [ "$(listening)" = 1 ] || fail "$(listening) copies listen at the end"
    kill -0 $first || fail "the running copy ended"
    kill $first
    wait $first 2>/dev/null || true
' hand_overs "$program" "$store"
