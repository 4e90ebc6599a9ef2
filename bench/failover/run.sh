#!/usr/bin/env bash
# Builds the benchmark, makes a primary with a synchronous standby in a run
# folder of its own (scripts/pg.sh, scripts/standby.sh; ports away from the
# checkout's cluster), prepares the database with KoruSetupCli and runs
# bench_failover, which ends by killing that primary. Everything is removed
# afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
source "$repo/scripts/env.sh"
"$repo/scripts/build.sh" >/dev/null
export KORU_RUN_DIR=$(mktemp -d /tmp/koru-bench-failover.XXXXXX)
export KORU_PGPORT=$((KORU_PGPORT + 1100))
trap '"$repo/scripts/standby.sh" stop; "$repo/scripts/pg.sh" stop; rm -rf "$KORU_RUN_DIR"' EXIT
"$repo/scripts/pg.sh" start Asia/Tokyo >/dev/null
"$repo/scripts/pg.sh" createdb koru_failover 2>/dev/null
"$repo/scripts/standby.sh" create
"$repo/scripts/odbc.sh" KoruBenchFailover koru_failover >/dev/null
export ODBCINI=$KORU_RUN_DIR/odbc.ini
export KORU_DB_PASSWORD=$(cat "$KORU_RUN_DIR/pgpassword")
KORU_ADMIN_PASSWORD=bench KORU_APP_PASSWORD=$(cat "$KORU_RUN_DIR/apppassword") \
  "$KORU_BUILD_DIR/setup/KoruSetupCli" --dsn KoruBenchFailover --copy-departments no >/dev/null
export KORU_BENCH_DSN=KoruBenchFailover KORU_BENCH_SCRIPTS=$repo/scripts
export KORU_BENCH_PRIMARY_PID=$(head -n 1 "$KORU_RUN_DIR/pgdata/postmaster.pid")
"$KORU_BUILD_DIR/bench/failover/bench_failover"
