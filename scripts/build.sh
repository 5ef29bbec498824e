#!/usr/bin/env bash
# Configures build/ (or $TESSALY_BUILD_DIR) and builds the targets given,
# everything when none is: scripts/run.sh names only the program's.
#
#   scripts/build.sh [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TESSALY_BUILD_DIR:-build}
# A new build folder is a unity build: all files of a library or program are
# compiled as one unit, so that Qt's and the standard library's headers are
# read once for the target instead of once for each file; a folder made by
# hand without it rebuilds fewer files after an edit.
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 >/dev/null
fi
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
