#!/usr/bin/env bash
# Builds the Debian packages for the hospital's workstations into
# $KORU_BUILD_DIR/packages and checks them with lintian:
#   koru-client  KoruClient, its manual, menu entry and icon
#   koru-setup   KoruSetup and KoruSetupCli, menu entry and icon
#   koru-export  KoruExportCli
# The programs are those of the ordinary build (scripts/build.sh); the
# packages install them under /usr. Fails when lintian finds an error.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/env.sh"
"$here/bootstrap.sh"
for p in dpkg-dev lintian; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends dpkg-dev lintian >/dev/null
  break
done
"$here/build.sh"
out=$KORU_BUILD_DIR/packages
rm -rf "$out"
mkdir -p "$out"
(cd "$KORU_BUILD_DIR" && cpack --config CPackConfig.cmake -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
debs=("$out"/*.deb)
# Warnings kept on purpose are listed in the README.
lintian --fail-on error,warning --suppress-tags-from-file "$KORU_REPO/packaging/lintian-kept" "${debs[@]}"
printf 'package: %s\n' "${debs[@]}"
