#!/usr/bin/env bash
# Runs the whole test suite the way CI does: installs what is missing, builds
# with warnings as errors, starts a throwaway PostgreSQL whose time zone
# differs from the client's, writes the ODBC data source and runs CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
"$here/bootstrap.sh"
"$here/build.sh"
trap '"$here/pg.sh" stop' EXIT
# The server runs far from the workstation's zone to catch dates that shift a day.
"$here/pg.sh" start Pacific/Auckland
"$here/pg.sh" createdb koru_test
"$here/odbc.sh" KoruTest koru_test >/dev/null
export ODBCINI=$KORU_RUN_DIR/odbc.ini
export KORU_TEST_DSN=KoruTest
export KORU_TEST_DBPASS=$(cat "$KORU_RUN_DIR/pgpassword")
# The tests act as a workstation does: as the client's database user.
export KORU_TEST_APPUSER=koru_app
export KORU_TEST_APPPASS=$(cat "$KORU_RUN_DIR/apppassword")
export TZ=Asia/Tokyo
export QT_QPA_PLATFORM=offscreen
export KORU_SHARED_DIR=${KORU_SHARED_DIR:-$KORU_REPO/../shared}
# The test database is created by the setup tool's own update, as an installer would.
KORU_DB_PASSWORD=$KORU_TEST_DBPASS KORU_ADMIN_PASSWORD=$(head -c 6 /dev/urandom | base64) \
  KORU_APP_PASSWORD=$KORU_TEST_APPPASS \
  "$KORU_BUILD_DIR/setup/KoruSetupCli" --dsn KoruTest --app-user "$KORU_TEST_APPUSER" --copy-departments no >/dev/null
ctest --test-dir "$KORU_BUILD_DIR" --output-on-failure "$@"
