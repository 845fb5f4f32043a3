#!/bin/sh
# How fast each fuzz target runs its seed folder on one core. Each target runs its seeds (libFuzzer's
# -runs on files) RUNS times each, then twice as often, in two processes on the same processor; the
# processor time (user and system) the second took beyond the first, over the inputs it ran beyond
# the first, gives one line per target
#   "fuzz_NAME: N inputs/s on its K seeds (at least 500) met".
# Processor time, not wall time, so that other work on a busy machine does not count. What a
# process does once is the same in both runs and so drops out: starting the toolkit, the leak check
# at exit, and the sanitizer's first touch of the memory it keeps freed blocks in (its quarantine
# fills over the first runs of a target that allocates much, on pages new to the process, which
# later runs reuse); that is why the first run is not a single one.
# Usage: fuzz/seed_speed.sh [BUILD_BIN [TARGET...]]  (default build-fuzz/bin and every target);
# the exit status is 1 when a target runs fewer than 500 inputs a second.
cd "$(dirname "$0")/.." || exit 1
BIN=${1:-build-fuzz/bin}
[ $# -gt 0 ] && shift
TARGETS=${*:-$(ls fuzz/corpus)}
RUNS=${RUNS:-200}
TRIES=${TRIES:-5}
# The sanitizers' settings of the test runs (cmake/Lumora.cmake).
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=.ci/lsan.supp

TMP=$(mktemp)
trap 'rm -f "$TMP"' EXIT

# The processors this may run on, in order ("0-3,6" becomes 0 1 2 3 6), and the K-th of them in turn.
PROCESSORS=$(awk '/^Cpus_allowed_list/ {
    n = split($2, part, ",")
    for (i = 1; i <= n; ++i) {
        m = split(part[i], range, "-")
        for (c = range[1]; c <= range[m]; ++c) printf "%d ", c
    }
}' /proc/self/status)
processor() { echo "${PROCESSORS:-0}" | awk -v k="$K" '{ print $((k - 1) % NF + 1) }'; }

# Processor seconds of the target running every seed $1 times, on processor $2.
cpu_seconds() {
    # shellcheck disable=SC2086 # the seeds' names have no spaces
    taskset -c "$2" /usr/bin/time -f "%U %S" -o "$TMP" "$BIN/fuzz_$target" -runs="$1" $seeds >/dev/null 2>&1
    tail -n 1 "$TMP" | awk '{ print $1 + $2 }'
}

status=0
for target in $TARGETS; do
    seeds=$(find "fuzz/corpus/$target" -type f | sort)
    count=$(echo "$seeds" | wc -l)
    runs=$RUNS
    K=1
    cpu=$(processor)
    # A target too quick for the clock's hundredths runs its seeds ten times as often, until the
    # difference is a tenth of a second.
    while :; do
        once=$(cpu_seconds "$runs" "$cpu")
        many=$(cpu_seconds $((runs * 2)) "$cpu")
        [ "$runs" -lt 1000000 ] && awk -v a="$once" -v b="$many" 'BEGIN { exit !(b - a < 0.1) }' || break
        runs=$((runs * 10))
    done
    # The middle of TRIES such pairs, each on one processor, the K-th pair on the K-th processor: on
    # a virtual machine whose host is busy, the time the host takes a processor away (or shares it
    # with other work) is counted to whatever runs there, and it does so to some processors and not
    # to others, for minutes at a time: the same run at idle then takes half as long again on one
    # processor as on the next. The two runs of a pair meet the same processor, so that their
    # difference is the target's alone, and the pairs' middle is that of the machine's processors.
    rates="$once $many"
    for K in $(seq 2 "$TRIES"); do
        cpu=$(processor)
        rates="$rates $(cpu_seconds "$runs" "$cpu") $(cpu_seconds $((runs * 2)) "$cpu")"
    done
    echo "$rates" | awk -v n="$count" -v r="$runs" '{
        for (i = 1; i < NF; i += 2) print ($(i + 1) > $i ? n * r / ($(i + 1) - $i) : 0)
    }' | sort -g | awk -v n="$count" -v t="$target" '{ rate[NR] = $1 } END {
        m = rate[int((NR + 1) / 2)]
        printf "fuzz_%s: %.0f inputs/s on its %d seeds (at least 500) %s\n", t, m, n, (m >= 500 ? "met" : "NOT met")
        exit (m >= 500 ? 0 : 1)
    }' || status=1
done
exit $status
