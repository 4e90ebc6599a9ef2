#!/usr/bin/env bash
# Builds the benchmark, starts the checkout's throwaway PostgreSQL and times
# the patient CSV import of a generated file against psql's \copy of the same
# file, inside one psql session.
#   bench/import/run.sh [ROWS]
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
export TZ=${TZ:-Asia/Tokyo}
"$KORU_BUILD_DIR/bench/import/bench_import" "$@"
