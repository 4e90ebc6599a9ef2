#!/usr/bin/env bash
# Configures and builds everything with warnings as errors.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cmake -S "$KORU_REPO" -B "$KORU_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKORU_WERROR=ON "$@" >/dev/null
cmake --build "$KORU_BUILD_DIR" -j2
