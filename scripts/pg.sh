#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster in the run folder.
#   pg.sh start [TIMEZONE]   initialise when needed, start, set the postgres password
#   pg.sh stop
#   pg.sh createdb NAME      drop and create a database
# The password of user postgres is generated once per cluster and kept in
# $KORU_RUN_DIR/pgpassword (mode 600); the password the setup tool gives the
# client's database user (koru_app) likewise in $KORU_RUN_DIR/apppassword.
set -euo pipefail
source "$(dirname "$0")/env.sh"
data=$KORU_RUN_DIR/pgdata
sock=$KORU_RUN_DIR/sock
pwfile=$KORU_RUN_DIR/pgpassword
apppwfile=$KORU_RUN_DIR/apppassword

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

psql_local() { as_pg "$KORU_PGBIN/psql" -h "$sock" -p "$KORU_PGPORT" -U postgres -X -q -v ON_ERROR_STOP=1 "$@"; }

case "${1:-}" in
start)
  tz=${2:-UTC}
  mkdir -p "$KORU_RUN_DIR" "$sock"
  chmod 755 "$KORU_RUN_DIR"
  for f in "$pwfile" "$apppwfile"; do
    [ -f "$f" ] || (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$f")
  done
  mkdir -p "$KORU_RUN_DIR/log"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$sock" "$KORU_RUN_DIR/log"; fi
  if [ ! -f "$data/PG_VERSION" ]; then
    mkdir -p "$data"
    [ "$(id -u)" -eq 0 ] && chown postgres "$data"
    tmppw=$(mktemp -p "$KORU_RUN_DIR")
    cp "$pwfile" "$tmppw"
    [ "$(id -u)" -eq 0 ] && chown postgres "$tmppw"
    as_pg "$KORU_PGBIN/initdb" -D "$data" -U postgres --pwfile="$tmppw" -E UTF8 \
      --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 >/dev/null
    rm -f "$tmppw"
  fi
  if as_pg "$KORU_PGBIN/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    as_pg "$KORU_PGBIN/pg_ctl" -D "$data" stop -m fast >/dev/null
  fi
  as_pg "$KORU_PGBIN/pg_ctl" -D "$data" -l "$KORU_RUN_DIR/log/postgres.log" -w start \
    -o "-p $KORU_PGPORT -k $sock -c listen_addresses=127.0.0.1 -c timezone=$tz -c fsync=off" >/dev/null
  echo "postgres: running on 127.0.0.1:$KORU_PGPORT (server time zone $tz)"
  ;;
stop)
  if [ -f "$data/PG_VERSION" ]; then
    as_pg "$KORU_PGBIN/pg_ctl" -D "$data" stop -m fast >/dev/null 2>&1 || true
  fi
  ;;
createdb)
  db=${2:?database name}
  psql_local -d postgres -c "DROP DATABASE IF EXISTS \"$db\"" -c "CREATE DATABASE \"$db\""
  ;;
psql)
  shift; psql_local "$@"
  ;;
*)
  echo "usage: pg.sh start [TZ] | stop | createdb NAME | psql ARGS" >&2; exit 2;;
esac
