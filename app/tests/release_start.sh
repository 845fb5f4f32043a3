#!/bin/sh
# Starts the program on a virtual screen under openbox as every user's start runs it: the program
# file itself, given a picture, starts itself again onto a large-page heap before anything else
# runs where the kernel gives large pages only when asked (framework/large_blocks.h,
# app/entry/heap_start.cpp), and shows its window with the picture. The window is the started
# process's (starting again keeps the process), that process runs the program file, and it was
# started again, with the heap's tunable and the environment it was first given kept aside,
# exactly where the kernel's setting asks for it.
# Exits 77 (skipped) without xvfb-run, xdotool, xprop, ss or openbox.
set -e
program=$(readlink -f "$1")
picture="$2"
. "$(dirname "$0")/desktop_store.sh"
cp "$picture" "$store/shown.bmp"
# The start the user makes, with no tunable of the C library named.
unset GLIBC_TUNABLES LUMORA_TUNABLES_BEFORE
# The store set up by an unattended first start: the start below asks nothing.
QT_QPA_PLATFORM=offscreen LUMORA_QUIT_WHEN_READY=1 "$program" >/dev/null 2>&1
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" sh -c '
    program="$1"; store="$2"
    . "$LUMORA_X11_STEPS"
    start_openbox
    running=""
    fail() { echo "$1"; screen; stacks "$running"; stop_program "$running"; exit 1; }
    (cd "$store" && exec "$program" shown.bmp >/dev/null 2>&1) &
    running=$!
    await shown "^Lumora - shown.bmp" || fail "the program shows no window with its picture"
    id=$(window "^Lumora - shown.bmp")
    [ "$(xdotool getwindowpid "$id")" = "$running" ] || fail "the window is not the started process'"'"'s"
    [ "$(readlink /proc/$running/exe)" = "$(readlink -f "$program")" ] || fail "the process runs $(readlink /proc/$running/exe)"
    # What the process was last started with (the start again), not what it changed since.
    given=$(tr "\0" "\n" </proc/$running/environ)
    if grep -q "\[madvise\]" /sys/kernel/mm/transparent_hugepage/enabled; then
        printf "%s\n" "$given" | grep -qx "GLIBC_TUNABLES=glibc.malloc.hugetlb=1" ||
            fail "the program was not started again onto a large-page heap"
        printf "%s\n" "$given" | grep -qx "LUMORA_TUNABLES_BEFORE=-" ||
            fail "the program was started again without the environment it was first given"
    else
        ! printf "%s\n" "$given" | grep -q "^GLIBC_TUNABLES=\|^LUMORA_TUNABLES_BEFORE=" ||
            fail "the program was started again where the kernel gives large pages unasked or never"
    fi
    stop_program "$running"
' release "$program" "$store"
