#!/usr/bin/env bash
# Builds the benchmark, starts the checkout's throwaway PostgreSQL and imports
# a generated file of a million patients (or ROWS) as the import window does,
# printing the process's peak resident memory against the goal of 300 MB.
#   bench/import/memory.sh [ROWS]
set -euo pipefail
source "$(dirname "$0")/../support/bench-db.sh"
export TZ=${TZ:-Asia/Tokyo}
"$KORU_BUILD_DIR/bench/import/bench_import_memory" "$@"
