#!/bin/sh
# How fast each fuzz target runs its seed folder on one core. Each target runs its seeds (libFuzzer's
# -runs on files) once, then RUNS times each, in two processes; the processor time (user and
# system) the second took beyond the first, over the inputs it ran beyond the first, gives one line
# per target
#   "fuzz_NAME: N inputs/s on its K seeds (at least 500) met".
# Processor time, not wall time, so that other work on a busy machine does not count; what a
# process does once (starting the toolkit, the leak check at exit) is the same in both runs.
# Usage: fuzz/seed_speed.sh [BUILD_BIN [TARGET...]]  (default build-fuzz/bin and every target);
# the exit status is 1 when a target runs fewer than 500 inputs a second.
cd "$(dirname "$0")/.." || exit 1
BIN=${1:-build-fuzz/bin}
[ $# -gt 0 ] && shift
TARGETS=${*:-$(ls fuzz/corpus)}
RUNS=${RUNS:-200}
# The sanitizers' settings of the test runs (cmake/Lumora.cmake).
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=.ci/lsan.supp

TMP=$(mktemp)
trap 'rm -f "$TMP"' EXIT

# Processor seconds of the target running every seed $1 times.
cpu_seconds() {
    # shellcheck disable=SC2086 # the seeds' names have no spaces
    /usr/bin/time -f "%U %S" -o "$TMP" "$BIN/fuzz_$target" -runs="$1" $seeds >/dev/null 2>&1
    tail -n 1 "$TMP" | awk '{ print $1 + $2 }'
}

status=0
for target in $TARGETS; do
    seeds=$(find "fuzz/corpus/$target" -type f | sort)
    count=$(echo "$seeds" | wc -l)
    once=$(cpu_seconds 1)
    runs=$RUNS
    many=$(cpu_seconds "$runs")
    # A target too quick for the clock's hundredths runs its seeds ten times as often, until the
    # difference is a tenth of a second.
    while [ "$runs" -lt 1000000 ] && awk -v a="$once" -v b="$many" 'BEGIN { exit !(b - a < 0.1) }'; do
        runs=$((runs * 10))
        many=$(cpu_seconds "$runs")
    done
    awk -v n="$count" -v r="$runs" -v a="$once" -v b="$many" -v t="$target" 'BEGIN {
        rate = b > a ? n * (r - 1) / (b - a) : 0
        printf "fuzz_%s: %.0f inputs/s on its %d seeds (at least 500) %s\n", t, rate, n, (rate >= 500 ? "met" : "NOT met")
        exit (rate >= 500 ? 0 : 1)
    }' || status=1
done
exit $status
