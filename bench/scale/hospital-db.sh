#!/usr/bin/env bash
# Starts the checkout's throwaway PostgreSQL, writes the data source and
# makes sure the hospital database is there: built by
# ../shared/bench/make-hospital-db.sh when missing, else brought up to the
# setup tool's current definitions (its indexes) as an installed database
# would be. Sourced by run.sh; leaves the server running.
# KORU_BENCH_SUMMARIES picks the size: 100000 (ten years of one hospital,
# database koru_hospital, data source KoruHospital) or 1000000 (600,000
# patients, koru_hospital_1m, KoruHospital1M). Each is built once and kept.
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)
source "$scripts/env.sh"
# The shared folder lies beside the checkout, or beside the folder of worktrees.
if [ -z "${KORU_SHARED_DIR:-}" ]; then
  KORU_SHARED_DIR=$KORU_REPO/../shared
  [ -d "$KORU_SHARED_DIR" ] || KORU_SHARED_DIR=$KORU_REPO/../../shared
fi
export KORU_SHARED_DIR
wanted=${KORU_BENCH_SUMMARIES:-100000}
if [ "$wanted" -ge 1000000 ]; then
  KORU_BENCH_DB=koru_hospital_1m KORU_BENCH_DSN=KoruHospital1M patients=600000
else
  KORU_BENCH_DB=koru_hospital KORU_BENCH_DSN=KoruHospital patients=60000
fi
export KORU_BENCH_DB KORU_BENCH_DSN
"$scripts/pg.sh" start UTC >/dev/null
"$scripts/odbc.sh" "$KORU_BENCH_DSN" "$KORU_BENCH_DB" >/dev/null
export ODBCINI=$KORU_RUN_DIR/odbc.ini
export PGHOST=127.0.0.1 PGPORT=$KORU_PGPORT PGUSER=postgres PGDATABASE=$KORU_BENCH_DB
export PGPASSWORD=$(cat "$KORU_RUN_DIR/pgpassword")
export KORU_DB_PASSWORD=$PGPASSWORD
export KORU_APP_PASSWORD=$(cat "$KORU_RUN_DIR/apppassword")
export KORU_PSQL=$KORU_PGBIN/psql
PATH=$KORU_PGBIN:$PATH
summaries=$(psql -X -q -A -t -d postgres -c "SELECT 1 FROM pg_database WHERE datname = '$KORU_BENCH_DB'")
if [ "$summaries" = 1 ]; then
  summaries=$(psql -X -q -A -t -c 'SELECT COUNT(*) FROM "KORU"."D_TAIYOU"' 2>/dev/null || echo 0)
fi
if [ "${summaries:-0}" -lt "$wanted" ]; then
  echo "building the hospital database of $wanted summaries (a minute or two per 100,000)..."
  generator=$KORU_SHARED_DIR/bench
  if [ "$wanted" -gt 588000 ]; then
    # The shared generator spreads the admission days with i * 3652 in
    # integers, which overflows past 588,000 summaries; a copy of it with that
    # product in bigint builds the larger hospital, the same rows otherwise.
    generator=$(mktemp -d)
    cp "$KORU_SHARED_DIR/bench/make-hospital-db.sh" "$generator/"
    sed 's|(i \* 3652 / :summaries)|(i::bigint * 3652 / :summaries)|' \
      "$KORU_SHARED_DIR/bench/koru-hospital-gen.sql" > "$generator/koru-hospital-gen.sql"
    grep -q 'i::bigint \* 3652' "$generator/koru-hospital-gen.sql" || echo "note: the generator's admission days changed; building it as it is"
    export KORU_DISEASE_MASTER=${KORU_DISEASE_MASTER:-$KORU_SHARED_DIR/data/disease-master-full.csv}
  fi
  "$generator/make-hospital-db.sh" "$KORU_BENCH_DB" "$KORU_BENCH_DSN" "$patients" "$wanted"
else
  KORU_ADMIN_PASSWORD=benchadm1 "$KORU_BUILD_DIR/setup/KoruSetupCli" --dsn "$KORU_BENCH_DSN" --copy-departments no >/dev/null
  # The setup tool's update loads the disease master it carries, a small one
  # here; the hospital's is the full master of the shared data, as when built.
  # Emptied by TRUNCATE, the table and its trigram indexes start afresh: run
  # after run of deleting and loading again left them several times their
  # size, and the searches twice as slow.
  master=${KORU_DISEASE_MASTER:-$KORU_SHARED_DIR/data/disease-master-full.csv}
  psql -X -q -v ON_ERROR_STOP=1 -v master="$(realpath "$master")" <<'SQL'
BEGIN;
TRUNCATE "KORU"."M_NMAIN";
COPY "KORU"."M_NMAIN" FROM :'master' WITH (FORMAT csv, ENCODING 'UTF8');
COMMIT;
SQL
fi
# Ten years of the access log beside it (20 million rows unless
# KORU_ACCESS_LOG_ROWS says otherwise; some ten minutes on two cores), made
# once and kept while it has as many rows.
log_rows=${KORU_ACCESS_LOG_ROWS:-20000000}
have=$(psql -X -q -A -t -c 'SELECT COUNT(*) FROM "KORU"."D_ACCESSLOG"')
if [ "$have" -lt "$log_rows" ]; then
  echo "filling the access log with $log_rows rows..."
  psql -X -q -v rows="$log_rows" -f "$(dirname "${BASH_SOURCE[0]}")/access-log-gen.sql"
fi
# Fresh statistics for the planner, as autovacuum would have after a day.
psql -X -q -c 'VACUUM ANALYZE'
