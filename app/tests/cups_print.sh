#!/bin/sh
# Printing to a CUPS queue: starts a private cupsd on a socket in a folder of its own with one
# queue writing its jobs to a file, then runs the test program's CupsPrint tests against it
# (CUPS_SERVER names the socket, LUMORA_CUPS_QUEUE the queue); they read the jobs back with
# lpstat -W completed. Exit 77 (skipped, saying which) where cupsd, lpadmin or lpstat are missing
# (scripts/packages/printing.txt installs them); a cupsd that does not start or a queue that cannot
# be made fails the test with the reason, and so does a run in which not every CupsPrint case passed.
# "cups_print.sh APP_TESTS"
tests=$1
PATH=$PATH:/usr/sbin
for tool in cupsd lpadmin lpstat; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed: printing is not tested"; exit 77; }
done
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumora-cups-XXXXXX") || exit 1
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
mkdir -p "$dir/conf" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out"
chmod 777 "$dir/out" "$dir/spool/tmp"
cat > "$dir/conf/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat > "$dir/conf/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
CONF
cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" > "$dir/log/cupsd" 2>&1 &
pid=$!
# The socket, within four minutes (a start on a busy machine takes seconds; the scripts' waits,
# app/tests/x11_steps.sh).
deadline=$(($(date +%s) + 240))
until [ -S "$dir/cups.sock" ]; do
    [ "$(date +%s)" -lt $deadline ] || { echo "cupsd made no socket within four minutes"; cat "$dir/log/cupsd" "$dir/log/error_log" 2>/dev/null; exit 1; }
    kill -0 "$pid" 2>/dev/null || { echo "cupsd ended"; cat "$dir/log/cupsd" "$dir/log/error_log" 2>/dev/null; exit 1; }
    sleep 0.1
done
if ! made=$(lpadmin -h "$dir/cups.sock" -p lumora-test -E -v "file://$dir/out/job" -m raw 2>&1); then
    echo "lpadmin could not make the queue: $made"
    cat "$dir/log/error_log" 2>/dev/null
    exit 1
fi
CUPS_SERVER="$dir/cups.sock" LUMORA_CUPS_QUEUE=lumora-test "$tests" --gtest_filter='CupsPrint*' > "$dir/run" 2>&1
status=$?
cat "$dir/run"
[ $status -eq 0 ] || exit $status
# The cases ran, as every parent of a child case judges (framework/testing/child_run.h): the
# summary counts exactly the cases meant (the one CupsPrint case) passed; a filter that matches
# nothing or fewer cases, or cases that skipped, would leave this test green having printed nothing.
cases=1
passed=$(sed -n 's/^\[  PASSED  \] \([0-9][0-9]*\) test.*/\1/p' "$dir/run" | tail -n 1)
[ "${passed:-0}" -eq $cases ] || { echo "${passed:-no} CupsPrint cases passed, where $cases should have run"; exit 1; }
