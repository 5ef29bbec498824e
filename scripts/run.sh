#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tessaly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
BUILD_DIR=${TESSALY_BUILD_DIR:-build}
if [ -x "$BUILD_DIR/shell/tessaly" ]; then
  exec "$BUILD_DIR/shell/tessaly" "$@"
fi
# Until the main window exists, show what the core makes of the sample note.
echo "== items of samples/Welcome.tessaly"
"$BUILD_DIR/tools/tessaly-dev/tessaly-dev" process < samples/Welcome.tessaly
