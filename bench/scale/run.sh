#!/usr/bin/env bash
# Builds the client, makes sure the ten-year hospital database is there
# (built when missing; needs the shared folder beside the checkout) and runs
# every scale benchmark, one line per goal:
#   <what>: <ours> ms, baseline <psql> ms, ratio <r>, goal <g>: ok|MISSED
#   bench/scale/run.sh [list] [disease] [patient] [editor] [completion] [accesslog]   (default: all)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/build.sh" >/dev/null
trap '"$here/../../scripts/pg.sh" stop' EXIT
source "$here/hospital-db.sh"
export KORU_BENCH_DSN=KoruHospital
export KORU_SERVER_LOG=$KORU_RUN_DIR/log/postgres.log
# The workstation's zone differs from the server's, as in the tests.
export TZ=${TZ:-Asia/Tokyo}
export QT_QPA_PLATFORM=offscreen
"$KORU_BUILD_DIR/bench/scale/bench_scale" "$@"
