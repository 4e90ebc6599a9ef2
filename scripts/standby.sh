#!/usr/bin/env bash
# A streaming standby of the run folder's PostgreSQL, with PostgreSQL's own
# replication (Debian's packages; nothing home-made):
#   standby.sh create    base backup of the running primary (pg_basebackup -R,
#                        a replication user and slot), started on its own port;
#                        the primary then commits only once the standby has the
#                        change (synchronous_standby_names)
#   standby.sh status    the replication state, as the primary and the standby see it
#   standby.sh promote   makes the standby the primary (pg_promote), e.g. after
#                        the primary died
#   standby.sh stop      stops the standby
# Settings (environment): KORU_PGPORT, the primary's port (env.sh);
# KORU_STANDBY_PORT (default: the primary's + 1); KORU_STANDBY_DIR (default
# $KORU_RUN_DIR/standby). The replication user's password is generated once
# and kept in $KORU_RUN_DIR/replpassword (mode 600); it reaches pg_basebackup
# through the environment, never a command line.
set -euo pipefail
source "$(dirname "$0")/env.sh"
primary_data=$KORU_RUN_DIR/pgdata
sock=$KORU_RUN_DIR/sock
standby_port=${KORU_STANDBY_PORT:-$((KORU_PGPORT + 1))}
standby_dir=${KORU_STANDBY_DIR:-$KORU_RUN_DIR/standby}
standby_data=$standby_dir/pgdata
standby_sock=$standby_dir/sock
replpw=$KORU_RUN_DIR/replpassword
slot=koru_standby

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
psql_at() { # PORT SOCKET ARGS...
  local port=$1 dir=$2; shift 2
  as_pg "$KORU_PGBIN/psql" -h "$dir" -p "$port" -U postgres -d postgres -X -q -At -v ON_ERROR_STOP=1 "$@"
}

case "${1:-}" in
create)
  [ ! -e "$standby_data/PG_VERSION" ] || { echo "standby: $standby_data exists already" >&2; exit 1; }
  [ -f "$replpw" ] || (umask 077; head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$replpw")
  # The replication user and a slot that keeps the WAL the standby still needs.
  psql_at "$KORU_PGPORT" "$sock" -v pw="$(cat "$replpw")" >/dev/null <<'SQL'
SELECT format('CREATE ROLE koru_repl WITH REPLICATION LOGIN PASSWORD %L', :'pw')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'koru_repl') \gexec
SELECT format('ALTER ROLE koru_repl WITH PASSWORD %L', :'pw') \gexec
SELECT pg_create_physical_replication_slot('koru_standby')
 WHERE NOT EXISTS (SELECT 1 FROM pg_replication_slots WHERE slot_name = 'koru_standby');
SQL
  mkdir -p "$standby_dir/log" "$standby_sock"
  chmod 755 "$standby_dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$standby_dir" "$standby_dir/log" "$standby_sock"
  as_pg env PGPASSWORD="$(cat "$replpw")" "$KORU_PGBIN/pg_basebackup" \
    -d "host=127.0.0.1 port=$KORU_PGPORT user=koru_repl application_name=$slot" \
    -D "$standby_data" -R -S "$slot" -X stream -c fast
  as_pg "$KORU_PGBIN/pg_ctl" -D "$standby_data" -l "$standby_dir/log/postgres.log" -w start \
    -o "-p $standby_port -k $standby_sock -c listen_addresses=127.0.0.1 -c fsync=off" >/dev/null
  # Synchronous only now: the standby's copy of the settings must not wait
  # for a standby of its own once it is promoted.
  psql_at "$KORU_PGPORT" "$sock" -c "ALTER SYSTEM SET synchronous_standby_names = '$slot'" -c "SELECT pg_reload_conf()" >/dev/null
  for _ in $(seq 1 100); do
    [ "$(psql_at "$KORU_PGPORT" "$sock" -c "SELECT sync_state FROM pg_stat_replication WHERE application_name = '$slot'")" = sync ] && break
    sleep 0.1
  done
  echo "standby: streaming from 127.0.0.1:$KORU_PGPORT on 127.0.0.1:$standby_port ($("$0" status | head -n 1))"
  ;;
status)
  if as_pg "$KORU_PGBIN/pg_ctl" -D "$primary_data" status >/dev/null 2>&1; then
    state=$(psql_at "$KORU_PGPORT" "$sock" -c "SELECT state || ', ' || sync_state FROM pg_stat_replication WHERE application_name = '$slot'" || true)
    echo "primary 127.0.0.1:$KORU_PGPORT: standby ${state:-not attached}"
  else
    echo "primary 127.0.0.1:$KORU_PGPORT: not running"
  fi
  if as_pg "$KORU_PGBIN/pg_ctl" -D "$standby_data" status >/dev/null 2>&1; then
    role=$(psql_at "$standby_port" "$standby_sock" -c "SELECT CASE WHEN pg_is_in_recovery() THEN 'standby' ELSE 'primary (promoted)' END")
    echo "127.0.0.1:$standby_port: $role"
  else
    echo "127.0.0.1:$standby_port: not running"
  fi
  ;;
promote)
  psql_at "$standby_port" "$standby_sock" -c "SELECT pg_promote(true, 60)" >/dev/null
  echo "standby: 127.0.0.1:$standby_port is the primary now"
  ;;
stop)
  if [ -f "$standby_data/PG_VERSION" ]; then
    as_pg "$KORU_PGBIN/pg_ctl" -D "$standby_data" stop -m fast >/dev/null 2>&1 || true
  fi
  ;;
*)
  echo "usage: standby.sh create | status | promote | stop" >&2; exit 2;;
esac
