#!/usr/bin/env bash
# Installs what is missing, builds, registers Tessaly with the desktop for
# this user (menu entry, icon, note file type, tessaly: links) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${TESSALY_BUILD_DIR:-build}
"$BUILD_DIR/app/tessaly" --register-desktop
exec "$BUILD_DIR/app/tessaly" "$@"
