#!/bin/sh
# Printing to a CUPS queue: starts a private cupsd on a socket in a folder of its own with one
# queue writing its jobs to a file, then runs the test program's CupsPrint tests against it
# (CUPS_SERVER names the socket, LUMORA_CUPS_QUEUE the queue); they read the jobs back with
# lpstat -W completed. Exit 77 (skipped) where cupsd, lpadmin or lpstat are missing or cupsd
# cannot start. "cups_print.sh APP_TESTS"
tests=$1
for tool in cupsd lpadmin lpstat; do
    command -v $tool >/dev/null 2>&1 || PATH=$PATH:/usr/sbin command -v $tool >/dev/null 2>&1 || exit 77
done
PATH=$PATH:/usr/sbin
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumora-cups-XXXXXX") || exit 77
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
# The socket, within ten seconds.
i=0
while [ ! -S "$dir/cups.sock" ]; do
    i=$((i + 1))
    [ $i -gt 100 ] && { echo "cupsd did not start"; cat "$dir/log/cupsd"; exit 77; }
    kill -0 "$pid" 2>/dev/null || { echo "cupsd ended"; cat "$dir/log/cupsd"; exit 77; }
    sleep 0.1
done
lpadmin -h "$dir/cups.sock" -p lumora-test -E -v "file://$dir/out/job" -m raw 2>/dev/null || exit 77
CUPS_SERVER="$dir/cups.sock" LUMORA_CUPS_QUEUE=lumora-test "$tests" --gtest_filter='CupsPrint*'
