#!/usr/bin/env bash
# Runs KoruClient on a local throwaway database with demo data.
#   - installs what is missing and builds;
#   - starts a throwaway PostgreSQL in the run folder and (re)creates koru_demo;
#   - writes the ODBC data source "KoruDemo" and koru.ini for a demo user folder;
#   - opens the client. Log in as doc1 (or doc2, doc3, clerk1, admin) with the
#     password in $KORU_DEMO_PASSWORD (default: demo).
# Without a display the client runs on a virtual display, logs in as doc1 and
# saves a screenshot of the main window to $KORU_RUN_DIR/demo-main.png.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
export KORU_DEMO_PASSWORD=${KORU_DEMO_PASSWORD:-demo}
"$here/bootstrap.sh"
if [ -z "${DISPLAY:-}" ]; then
  for p in xdotool imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need="${need:-} $p"
  done
  if [ -n "${need:-}" ]; then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need >/dev/null
  fi
fi
"$here/build.sh"
"$here/pg.sh" start "$(cat /etc/timezone 2>/dev/null || echo UTC)"
"$here/pg.sh" createdb koru_demo
"$here/odbc.sh" KoruDemo koru_demo >/dev/null
export ODBCINI=$KORU_RUN_DIR/odbc.ini
export KORU_DB_PASSWORD=$(cat "$KORU_RUN_DIR/pgpassword")
app_password=$(cat "$KORU_RUN_DIR/apppassword")
# The database is prepared the way an installer prepares it, with the
# database user the client connects as, then filled.
KORU_ADMIN_PASSWORD=$KORU_DEMO_PASSWORD KORU_APP_PASSWORD=$app_password \
  "$KORU_BUILD_DIR/setup/KoruSetupCli" --dsn KoruDemo --app-user koru_app --copy-departments no >/dev/null
"$KORU_BUILD_DIR/tools/demo/KoruDemoSeed" KoruDemo

# A demo user folder of its own, so a real koru.ini is never touched. The
# client connects as koru_app, never as the owner; the password is written in
# clear here and the client protects it on first connect.
export XDG_CONFIG_HOME=$KORU_RUN_DIR/demo-home/config
export XDG_DATA_HOME=$KORU_RUN_DIR/demo-home/data
mkdir -p "$XDG_CONFIG_HOME/KORU"
printf '[KORUDB]\r\nSOURCE=KoruDemo\r\nDBUSER=koru_app\r\nPASS=%s\r\n' "$app_password" > "$XDG_CONFIG_HOME/KORU/koru.ini"

client=$KORU_BUILD_DIR/client/KoruClient
if [ -n "${DISPLAY:-}" ]; then
  echo "Log in as doc1 with password '$KORU_DEMO_PASSWORD'."
  "$client"
  exit 0
fi

shot=$KORU_RUN_DIR/demo-main.png
export DISPLAY=:$((90 + KORU_PGPORT % 9))
Xvfb "$DISPLAY" -screen 0 1280x900x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $client_pid $xvfb 2>/dev/null || true' EXIT
sleep 1
"$client" &
client_pid=$!
for _ in $(seq 1 40); do
  xdotool search --name '退院サマリー作成支援' >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 1
xdotool type --delay 50 doc1
xdotool key Return
xdotool type --delay 50 "$KORU_DEMO_PASSWORD"
xdotool key Return
sleep 3
import -window root "$shot"
echo "Screenshot of the main window after login: $shot"
