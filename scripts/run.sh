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
# Until the main window exists, show what the core makes of the sample note:
# the note rendered as Markdown, then its sections and groups.
dev="$BUILD_DIR/tools/tessaly-dev/tessaly-dev"
echo "== samples/Welcome.tessaly as Markdown"
"$dev" render-md < samples/Welcome.tessaly
echo "== its sections and groups"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
XDG_DATA_HOME="$scratch" XDG_CONFIG_HOME="$scratch" "$dev" sections < samples/Welcome.tessaly
