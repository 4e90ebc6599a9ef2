#!/usr/bin/env bash
# Builds the benchmark, starts the checkout's throwaway PostgreSQL and times
# the patient CSV import of a generated file against psql's \copy of the same
# file, inside one psql session.
#   bench/import/run.sh [ROWS]
set -euo pipefail
source "$(dirname "$0")/../support/bench-db.sh"
export TZ=${TZ:-Asia/Tokyo}
"$KORU_BUILD_DIR/bench/import/bench_import" "$@"
