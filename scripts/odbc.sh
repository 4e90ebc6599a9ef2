#!/usr/bin/env bash
# Writes an ODBC data source file for the throwaway cluster:
#   odbc.sh DSN DATABASE  -> $KORU_RUN_DIR/odbc.ini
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
cat >> "$ini.new" <<INI
[$dsn]
Driver=$driver
Servername=127.0.0.1
Port=$KORU_PGPORT
Database=$db
INI
mv "$ini.new" "$ini"
echo "$ini"
