#!/bin/sh
# Every CTest test runs through this script (lumora_add_test, cmake/Lumora.cmake), so that a hang
# has a name in the log:
#   watch.sh SECONDS COMMAND [ARGUMENTS...]
# runs COMMAND and exits with its status. When it still runs after SECONDS, the stacks of every
# thread of it and of every program below it are printed (gdb), then they are ended (SIGTERM,
# which lets a test program remove its scratch folder, then SIGKILL) and the test fails. CTest's
# own limit of the test lies a little later and ends it without a word.
#   watch.sh --stacks PID
# prints the stacks of PID and of every program below it (testtools::RunTool does, for a tool
# that does not end in time).

# The process ids of $1 and of every process below it, parents first.
tree() {
    for stat in /proc/[0-9]*/stat; do
        { read -r line <"$stat"; } 2>/dev/null || continue
        # "PID (NAME) STATE PPID ...", where NAME may hold blanks and parentheses.
        rest=${line##*) }
        # shellcheck disable=SC2086
        set -- $rest
        echo "${line%% *} $2"
    done | awk -v root="$1" '
        { parent[$1] = $2 }
        END {
            if (!(root in parent)) exit
            n = 1; list[1] = root
            for (i = 1; i <= n; i++)
                for (p in parent)
                    if (parent[p] == list[i]) list[++n] = p
            for (i = 1; i <= n; i++) print list[i]
        }'
}

# Prints (to standard error) what runs below $1 and the stacks of every thread of each program:
# shell scripts, sleep and the like are only named.
stacks() {
    for pid in $(tree "$1"); do
        program=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        echo "--- process $pid: $({ tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | cut -c1-400)"
        case ${program##*/} in
        sh | dash | bash | sleep | timeout | env | cat | tee) continue ;;
        esac
        if ! command -v gdb >/dev/null 2>&1; then
            echo "(gdb is not installed: no stacks)"
            continue
        fi
        # (Without the lines gdb adds: threads found, source lines it cannot show, scripts it
        # does not load.)
        timeout -k 5 60 gdb -nx -batch -iex 'set debuginfod enabled off' -iex 'set auto-load off' \
            -ex 'thread apply all bt 80' -p "$pid" </dev/null 2>&1 |
            grep -v -e '^\[New LWP' -e '^\[Thread debugging' -e '^Using host libthread_db' \
                -e '^\[Inferior .* detached\]' -e "^[0-9][0-9]*$(printf '\t')" -e 'No such file or directory\.$'
    done >&2
}

# Whether any of the processes named still runs (a process that has ended but whose parent has
# not yet collected it does not).
running() {
    for pid in "$@"; do
        { read -r line <"/proc/$pid/stat"; } 2>/dev/null || continue
        rest=${line##*) }
        [ "${rest%% *}" = Z ] || return 0
    done
    return 1
}

if [ "$1" = --stacks ]; then
    stacks "$2"
    exit 0
fi

limit=$1
shift
# (A command started in the background would ignore Ctrl+C: it gets it back.)
env --default-signal=INT,QUIT "$@" &
child=$!
# A signal that ends this script ends the test as it would have ended it run alone.
trap 'kill -TERM $child 2>/dev/null' TERM INT HUP
(
    # (Not on the test's output, which CTest reads to its end.)
    sleep "$limit" >/dev/null 2>&1 &
    sleeper=$!
    trap 'kill $sleeper 2>/dev/null; exit 0' TERM
    wait $sleeper
    running $child || exit 0
    # From here on the test fails, also when it ends meanwhile.
    trap '' TERM
    echo "[  TIMEOUT ] still running after $limit s: $*" >&2
    echo "[  TIMEOUT ] the stacks of every program it runs follow, then it is ended" >&2
    below=$(tree $child)
    stacks $child
    # shellcheck disable=SC2086
    kill -TERM $below 2>/dev/null
    for _ in $(seq 40); do
        # shellcheck disable=SC2086
        running $below || break
        sleep 0.25
    done
    # shellcheck disable=SC2086
    kill -KILL $below 2>/dev/null
    exit 1
) &
watcher=$!
status=0
wait $child || status=$?
# A signal this script passed on interrupts the wait: the test's own status comes once it ends.
while running $child; do
    status=0
    wait $child || status=$?
done
# A TERM that reaches the watcher before it has set its trap is taken by the handler this script
# left it and lost (a test that ends at once meets it): told again until the watcher has gone. One
# that has begun to end the test ignores TERM and is waited for.
kill $watcher 2>/dev/null
while running $watcher; do
    sleep 0.05
    kill $watcher 2>/dev/null
done
timedOut=0
wait $watcher || timedOut=$?
if [ $timedOut = 1 ]; then
    echo "[  TIMEOUT ] ended after $limit s: $*" >&2
    exit 1
fi
# A script's skip (exit status 77, its SKIP_RETURN_CODE) is counted and named as a test program's
# skipped case is (framework/testing/skips.h): the scripts skip only for want of a tool that
# scripts/deps.sh installs, so under ./scripts/test (LUMORA_STRICT_SKIPS) it fails the test.
if [ $status = 77 ]; then
    kind=skipped
    [ -n "$LUMORA_STRICT_SKIPS" ] && [ "$LUMORA_STRICT_SKIPS" != 0 ] && kind=failed
    name=${1##*/}
    [ -n "$LUMORA_SKIP_DIR" ] &&
        echo "$name: skipped (exit 77): a tool it needs is missing, as its output says" >>"$LUMORA_SKIP_DIR/$name.$$.$kind"
    if [ $kind = failed ]; then
        echo "[  FAILED  ] skipped (exit 77) for want of a tool that ./scripts/test provides: $*" >&2
        exit 1
    fi
fi
# A test ended by a signal (a crash) ends this script with the same signal, as CTest reports it.
if [ $status -gt 128 ] && [ $status -lt 160 ]; then
    trap - TERM INT HUP
    kill -$((status - 128)) $$
fi
exit $status
