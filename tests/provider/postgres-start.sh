#!/usr/bin/env bash
# Starts a private PostgreSQL server on loopback for the ODBC provider tests.
# Usage: postgres-start.sh STATE_DIR
# Leaves in STATE_DIR: odbcinst.ini and odbc.ini (for ODBCSYSINI, DSN "dbupdate_test"),
# the login's password (owner-only file) and what postgres-stop.sh needs.
set -euo pipefail

state=$1
here=$(cd "$(dirname "$0")" && pwd)
bin=${DBUPDATE_PG_BIN:-/usr/lib/postgresql/15/bin}

"$here/postgres-stop.sh" "$state"
mkdir -p "$state"
chmod 0700 "$state"
state=$(cd "$state" && pwd)
# The server's user may not be allowed into the caller's working folder.
cd /tmp

# PostgreSQL refuses to run as root; the system's postgres user runs it then.
as_server=()
if [ "$(id -u)" -eq 0 ]; then
    as_server=(runuser -u postgres --)
fi

data=$(mktemp -d /tmp/dbupdate-provider-pg.XXXXXX)
echo "$data" >"$state/server-dir"
[ ${#as_server[@]} -eq 0 ] || chown postgres "$data"

"${as_server[@]}" "$bin/initdb" -D "$data/cluster" -U postgres --auth-local=trust \
    --auth-host=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 >"$data/initdb.log" 2>&1 || {
    cat "$data/initdb.log" >&2
    exit 1
}

started=
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    port=$((20000 + RANDOM % 40000))
    if "${as_server[@]}" "$bin/pg_ctl" -D "$data/cluster" -l "$data/server.log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$data" \
        start >/dev/null; then
        started=yes
        break
    fi
done
if [ -z "$started" ]; then
    cat "$data/server.log" >&2
    exit 1
fi
echo "$port" >"$state/port"

# The password holds ";", "{" and "}" so that every connection string must quote it.
password="p;w{$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')}d"
(umask 077 && printf '%s' "$password" >"$state/password")
"${as_server[@]}" "$bin/psql" -q -v ON_ERROR_STOP=1 -h "$data" -p "$port" -U postgres \
    -d postgres >/dev/null <<SQL
CREATE ROLE dbupdate_test LOGIN PASSWORD '$password';
CREATE DATABASE dbupdate_test OWNER dbupdate_test;
SQL

driver=$(find /usr/lib /usr/local/lib -name psqlodbcw.so -print -quit 2>/dev/null)
if [ -z "$driver" ]; then
    echo "postgres-start.sh: psqlodbcw.so not found (package odbc-postgresql)" >&2
    exit 1
fi
cat >"$state/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$driver
INI
cat >"$state/odbc.ini" <<INI
[dbupdate_test]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=dbupdate_test
INI
