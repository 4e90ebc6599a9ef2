#!/usr/bin/env bash
# Builds the client, makes sure the ten-year hospital database is there
# (built when missing; needs the shared folder beside the checkout) and runs
# every scale benchmark, one line per goal:
#   <what>: <ours> ms, baseline <psql> ms, ratio <r>, goal <g>: ok|MISSED
#   bench/scale/run.sh [list] [disease] [patient] [editor] [completion] [accesslog]   (default: all)
# at 100,000 summaries, or at a million with KORU_BENCH_SUMMARIES=1000000
# (that database is built once, in about twenty minutes, and kept).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../scripts/build.sh" >/dev/null
trap '"$here/../../scripts/pg.sh" stop' EXIT
source "$here/hospital-db.sh"
echo "hospital database: $KORU_BENCH_DB (${KORU_BENCH_SUMMARIES:-100000} summaries)"
export KORU_SERVER_LOG=$KORU_RUN_DIR/log/postgres.log
# The workstation's zone differs from the server's, as in the tests.
export TZ=${TZ:-Asia/Tokyo}
export QT_QPA_PLATFORM=offscreen
"$KORU_BUILD_DIR/bench/scale/bench_scale" "$@"
