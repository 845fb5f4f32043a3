#!/bin/sh
# The corpus driver (fuzz/corpus_driver.cpp) that the replays of the seed folders run: an argument
# that names nothing, a folder without a file, or no argument at all fails, saying why, so that a
# replay whose seeds went missing cannot pass having run nothing; a folder's files are all run.
# "corpus_driver_check.sh FUZZ_TARGET"
target=$1
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumora-corpus-driver-XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/empty" "$dir/nested" "$dir/nested/inner" "$dir/seeds" "$dir/seeds/inner"
: >"$dir/seeds/inner/empty-input"
printf 'BM' >"$dir/seeds/short-input"
failed=0
# expect STATUS TEXT ARGUMENTS...: the driver ends with STATUS and prints TEXT.
expect() {
    want=$1 text=$2
    shift 2
    "$target" "$@" >"$dir/out" 2>&1
    got=$?
    if [ $got -ne "$want" ] || ! grep -qF -- "$text" "$dir/out"; then
        echo "FAILED: $target $*: status $got (expected $want), printed:"
        cat "$dir/out"
        echo "(expected \"$text\")"
        failed=1
    fi
}
expect 2 "usage:"
expect 1 "$dir/missing is neither a file nor a folder" "$dir/missing"
expect 1 "$dir/empty holds no file to run" "$dir/empty"
expect 1 "$dir/nested holds no file to run" "$dir/nested"
expect 1 "$dir/missing is neither a file nor a folder" "$dir/seeds" "$dir/missing"
expect 0 "2 inputs" "$dir/seeds"
expect 0 "1 inputs" "$dir/seeds/short-input"
[ $failed -eq 0 ] && echo "the corpus driver refuses every run of nothing"
exit $failed
