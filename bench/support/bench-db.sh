#!/usr/bin/env bash
# Builds the benchmarks, starts the checkout's throwaway PostgreSQL (stopped
# again when the calling script exits) with an empty database koru_bench and
# its data source KoruBench, and exports what the benchmark programs and psql
# need to reach it. Sourced by a benchmark's run.sh.
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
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
