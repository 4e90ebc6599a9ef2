#!/usr/bin/env bash
# Builds the benchmark, starts the checkout's throwaway PostgreSQL, loads the
# full disease-name master and times the searches against psql running the
# same statements in one session.
#   bench/records/run.sh [ROUNDS]
# The master is read from KORU_DISEASE_MASTER, else from
# $KORU_SHARED_DIR/data/disease-master-full.csv, by default the shared folder
# beside the checkout (../shared).
set -euo pipefail
source "$(dirname "$0")/../support/bench-db.sh"
# The shared folder lies beside the checkout, or beside the folder of worktrees.
if [ -z "${KORU_SHARED_DIR:-}" ]; then
  KORU_SHARED_DIR=$KORU_REPO/../shared
  [ -d "$KORU_SHARED_DIR" ] || KORU_SHARED_DIR=$KORU_REPO/../../shared
fi
export KORU_SHARED_DIR
export KORU_SERVER_LOG=$KORU_RUN_DIR/log/postgres.log
"$KORU_BUILD_DIR/bench/records/bench_records" "$@"
