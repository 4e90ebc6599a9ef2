# Shared settings of the project's scripts; sourced, not run.
# Everything the throwaway database needs lives in one run folder outside the
# source tree, so the server (which runs as the postgres system user when we
# are root) never needs access to the checkout itself.
KORU_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KORU_RUN_DIR=${KORU_RUN_DIR:-/tmp/koru-run-$(id -u)-$(printf '%s' "$KORU_REPO" | md5sum | cut -c1-8)}
# A port of its own per checkout, so several checkouts can test side by side.
KORU_PGPORT=${KORU_PGPORT:-$((54000 + 0x$(printf '%s' "$KORU_REPO" | md5sum | cut -c1-4) % 900))}
KORU_PGBIN=${KORU_PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
KORU_BUILD_DIR=${KORU_BUILD_DIR:-$KORU_REPO/build}
export KORU_REPO KORU_RUN_DIR KORU_PGPORT KORU_PGBIN KORU_BUILD_DIR
