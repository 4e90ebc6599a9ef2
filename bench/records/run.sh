#!/usr/bin/env bash
# Builds the benchmark, starts the checkout's throwaway PostgreSQL, loads the
# full disease-name master and times the searches against psql running the
# same statements in one session.
#   bench/records/run.sh [ROUNDS]
# The master is read from KORU_DISEASE_MASTER, else from
# $KORU_SHARED_DIR/data/disease-master-full.csv, by default the shared folder
# beside the checkout (../shared).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../scripts
source "$scripts/env.sh"
"$scripts/build.sh" >/dev/null
trap '"$scripts/pg.sh" stop' EXIT
"$scripts/pg.sh" start UTC >/dev/null
"$scripts/pg.sh" createdb koru_bench
"$scripts/odbc.sh" KoruBench koru_bench >/dev/null
export ODBCINI=$KORU_RUN_DIR/odbc.ini
export KORU_BENCH_DSN=KoruBench
export PGHOST=127.0.0.1 PGPORT=$KORU_PGPORT PGUSER=postgres PGDATABASE=koru_bench
export PGPASSWORD=$(cat "$KORU_RUN_DIR/pgpassword")
export KORU_PSQL=$KORU_PGBIN/psql
# The shared folder lies beside the checkout, or beside the folder of worktrees.
if [ -z "${KORU_SHARED_DIR:-}" ]; then
  KORU_SHARED_DIR=$KORU_REPO/../shared
  [ -d "$KORU_SHARED_DIR" ] || KORU_SHARED_DIR=$KORU_REPO/../../shared
fi
export KORU_SHARED_DIR
export KORU_SERVER_LOG=$KORU_RUN_DIR/log/postgres.log
"$KORU_BUILD_DIR/bench/records/bench_records" "$@"
