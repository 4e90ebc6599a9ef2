#!/usr/bin/env bash
# Writes an ODBC data source file for the throwaway cluster:
#   odbc.sh DSN DATABASE  -> $KORU_RUN_DIR/odbc.ini
# Where the cluster has a standby (scripts/standby.sh), the data source names
# both servers: libpq tries them in order and takes the one that accepts
# writes, so after a failover a reconnect finds the promoted standby, and a
# server that comes back read-only is passed over. The ports go to libpq
# with the other settings (pqopt): the driver's own Port field is too short
# for a list.
# Programs find it through ODBCINI, which the demo and test scripts export.
# The client sets how it reads results itself (each statement in one round
# trip; long lists through cursors it declares), whatever the data source says.
set -euo pipefail
source "$(dirname "$0")/env.sh"
dsn=${1:?dsn}; db=${2:?database}
driver=$(odbcinst -q -d -n "PostgreSQL Unicode" >/dev/null 2>&1 && echo "PostgreSQL Unicode" \
  || dpkg -L odbc-postgresql | grep 'psqlodbcw.so$' | head -n 1)
ini=$KORU_RUN_DIR/odbc.ini
mkdir -p "$KORU_RUN_DIR"
touch "$ini"
# Replace only this data source's section, keep any other.
awk -v dsn="[$dsn]" 'BEGIN{skip=0} /^\[/{skip=($0==dsn)} !skip' "$ini" > "$ini.new"
standby_dir=${KORU_STANDBY_DIR:-$KORU_RUN_DIR/standby}
if [ -f "$standby_dir/pgdata/PG_VERSION" ]; then
  cat >> "$ini.new" <<INI
[$dsn]
Driver=$driver
Servername=127.0.0.1,127.0.0.1
Database=$db
pqopt=port=$KORU_PGPORT,${KORU_STANDBY_PORT:-$((KORU_PGPORT + 1))} target_session_attrs=read-write connect_timeout=2
INI
else
  cat >> "$ini.new" <<INI
[$dsn]
Driver=$driver
Servername=127.0.0.1
Port=$KORU_PGPORT
Database=$db
INI
fi
mv "$ini.new" "$ini"
echo "$ini"
