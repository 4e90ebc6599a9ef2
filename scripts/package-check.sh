#!/usr/bin/env bash
# Installs the packages scripts/package.sh built, as a hospital's IT would
# (apt-get resolves their dependencies from Debian's archive), runs the
# installed programs against a throwaway database — the setup tool's update,
# the export tool, the client on a virtual display up to its login window —
# and removes the packages again, checking that nothing of them is left.
# Needs root (or sudo): it changes the machine's installed packages.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
packages=(koru-client koru-setup koru-export)
debs=("$KORU_BUILD_DIR"/packages/*.deb)
[ -f "${debs[0]}" ] || { echo "package-check: no packages in $KORU_BUILD_DIR/packages (run scripts/package.sh)" >&2; exit 1; }
dpkg-query -W -f='${Status}' xdotool 2>/dev/null | grep -q 'install ok installed' \
  || { $SUDO apt-get update -qq; $SUDO apt-get install -y -qq --no-install-recommends xdotool >/dev/null; }

fail() { echo "package-check: $*" >&2; exit 1; }
cleanup() {
  [ -n "${client_pid:-}" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  "$here/pg.sh" stop
  $SUDO apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
}
trap cleanup EXIT

$SUDO apt-get install -y -qq --no-install-recommends "${debs[@]}" >/dev/null
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" | grep -q 'install ok installed' || fail "$p is not installed"
done
# Installed under /usr, nothing from the build tree.
for f in /usr/bin/KoruClient /usr/bin/KoruSetup /usr/bin/KoruSetupCli /usr/bin/KoruExportCli \
         /usr/share/koru/manual/index.html /usr/share/applications/koru-client.desktop \
         /usr/share/applications/koru-setup.desktop; do
  [ -e "$f" ] || fail "$f missing"
done
if dpkg -L "${packages[@]}" | grep -q '^/usr/local'; then fail "files under /usr/local"; fi
if grep -l -- "$KORU_REPO" /usr/bin/KoruClient /usr/bin/KoruSetup /usr/bin/KoruSetupCli /usr/bin/KoruExportCli; then
  fail "a program holds the build path $KORU_REPO"
fi
version=$(sed -n 's/^project(Koru VERSION \([0-9.]*\).*/\1/p' "$KORU_REPO/CMakeLists.txt")
[ "$(KoruSetupCli --version)" = "KoruSetupCli $version" ] || fail "KoruSetupCli --version: $(KoruSetupCli --version)"
[ "$(KoruExportCli --version)" = "KoruExportCli $version" ] || fail "KoruExportCli --version: $(KoruExportCli --version)"

# The installed setup tool prepares a database; the installed client reaches
# its login window on it.
"$here/pg.sh" start Asia/Tokyo >/dev/null
"$here/pg.sh" createdb koru_pkgcheck
"$here/odbc.sh" KoruPkgCheck koru_pkgcheck >/dev/null
export ODBCINI=$KORU_RUN_DIR/odbc.ini
app_password=$(cat "$KORU_RUN_DIR/apppassword")
KORU_DB_PASSWORD=$(cat "$KORU_RUN_DIR/pgpassword") KORU_ADMIN_PASSWORD=$(head -c 6 /dev/urandom | base64) \
  KORU_APP_PASSWORD=$app_password \
  KoruSetupCli --dsn KoruPkgCheck --app-user koru_app --copy-departments no >/dev/null

home=$(mktemp -d)
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_CONFIG_HOME/KORU" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[KORUDB]\r\nSOURCE=KoruPkgCheck\r\nDBUSER=koru_app\r\nPASS=%s\r\n' "$app_password" > "$XDG_CONFIG_HOME/KORU/koru.ini"
export DISPLAY=:$((80 + KORU_PGPORT % 9))
Xvfb "$DISPLAY" -screen 0 1366x768x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
KoruClient >"$home/client.log" 2>&1 &
client_pid=$!
found=
for _ in $(seq 1 60); do
  if xdotool search --name '退院サマリー作成支援' >/dev/null 2>&1; then found=1; break; fi
  kill -0 "$client_pid" 2>/dev/null || break
  sleep 0.5
done
[ -n "$found" ] || { cat "$home/client.log" >&2; fail "the installed client showed no login window"; }
# F1 opens the installed manual, found relative to the installed program.
sleep 1
xdotool key F1
found=
for _ in $(seq 1 20); do
  if xdotool search --name 'ヘルプ' >/dev/null 2>&1; then found=1; break; fi
  sleep 0.5
done
[ -n "$found" ] || fail "F1 in the installed client opened no manual"
kill "$client_pid"; client_pid=
rm -rf "$home"

$SUDO apt-get purge -y -qq "${packages[@]}" >/dev/null
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'installed'; then fail "$p still installed"; fi
done
for f in /usr/bin/KoruClient /usr/bin/KoruSetup /usr/bin/KoruSetupCli /usr/bin/KoruExportCli /usr/share/koru \
         /usr/share/doc/koru-client /usr/share/doc/koru-setup /usr/share/doc/koru-export \
         /usr/share/applications/koru-client.desktop /usr/share/applications/koru-setup.desktop \
         /usr/share/icons/hicolor/scalable/apps/koru-client.svg /usr/share/icons/hicolor/scalable/apps/koru-setup.svg \
         /usr/share/man/man1/KoruClient.1.gz; do
  [ ! -e "$f" ] || fail "$f left behind"
done
echo "package-check: installed, ran and removed ${packages[*]}"
