#!/usr/bin/env bash
# Builds the client, makes sure the ten-year hospital database is there
# (built when missing; needs the shared folder beside the checkout) and times
# the summary CSV export against psql, one line per goal.
#   bench/export/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/build.sh" >/dev/null
trap '"$here/../../scripts/pg.sh" stop' EXIT
source "$here/../scale/hospital-db.sh"
export KORU_BENCH_DSN=KoruHospital
export TZ=${TZ:-Asia/Tokyo}
"$KORU_BUILD_DIR/bench/export/bench_export"
