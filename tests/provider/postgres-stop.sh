#!/usr/bin/env bash
# Stops the server postgres-start.sh started and removes its files. Usage: postgres-stop.sh STATE_DIR
set -uo pipefail

state=$1
bin=${DBUPDATE_PG_BIN:-/usr/lib/postgresql/15/bin}
[ -f "$state/server-dir" ] || exit 0
data=$(cat "$state/server-dir")

as_server=()
if [ "$(id -u)" -eq 0 ]; then
    as_server=(runuser -u postgres --)
fi
if [ -d "$data/cluster" ]; then
    "${as_server[@]}" "$bin/pg_ctl" -D "$data/cluster" -m immediate -w stop >/dev/null 2>&1
fi
case $data in
/tmp/dbupdate-provider-pg.*) rm -rf "$data" ;;
esac
rm -rf "$state"
exit 0
