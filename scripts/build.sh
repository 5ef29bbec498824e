#!/usr/bin/env bash
# Configures build/ (or $TESSALY_BUILD_DIR) and builds the targets given,
# everything when none is: scripts/run.sh names only the program's.
#
#   scripts/build.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TESSALY_BUILD_DIR:-build}
# A new build folder is a unity build: the files of a library or program are
# compiled eight to a unit, so that Qt's and the standard library's headers
# are read once for eight files instead of once for each, while an edit
# recompiles only its unit; a folder made by hand without it recompiles only
# the edited file (scripts/check-includes.py keeps that folder building).
# CI's folder (CI=true) is built without line tables: it is thrown away
# after the run, and they cost compile and link time (CMakeLists.txt).
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  line_tables=ON
  [ "${CI:-}" = true ] && line_tables=OFF
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 -DTESSALY_LINE_TABLES="$line_tables" >/dev/null
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
