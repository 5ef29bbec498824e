#!/usr/bin/env bash
# Installs what is missing, builds, registers Tessaly with the desktop for
# this user (menu entry, icon, note file type, tessaly: links) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Only the program and the tools registering names: the tests and
# benchmarks are built by scripts/test.sh.
scripts/build.sh tessaly-program
BUILD_DIR=${TESSALY_BUILD_DIR:-build}
"$BUILD_DIR/app/tessaly" --register-desktop
exec "$BUILD_DIR/app/tessaly" "$@"
