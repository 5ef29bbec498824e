#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Folders use each other one way only: a cycle fails before anything builds.
python3 scripts/check-layers.py --self-test
scripts/build.sh
BUILD_DIR=${TESSALY_BUILD_DIR:-build}
# Each file compiles on its own, as in a build folder without the unity
# build: in a unit, one lacking an include may take it from a file before it.
# It runs beside the tests at the lowest priority: they mostly wait, and it
# takes the processor time they leave.
nice -n 19 python3 scripts/check-includes.py "$BUILD_DIR" &
includes=$!
export QT_QPA_PLATFORM=offscreen
# Two tests a core: many of them spend their time waiting (on a child
# program, an X server, a timer, the disk), not computing.
tests=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(( 2 * $(nproc) ))" --no-tests=error || tests=$?
wait "$includes"
[ "$tests" -eq 0 ] || exit "$tests"

# The markup core and its tests again, under AddressSanitizer and
# UndefinedBehaviorSanitizer, in a build folder of their own; a debug build,
# so that the core's assertions are checked too. Any report fails the run.
SANITIZE_DIR=${TESSALY_SANITIZE_BUILD_DIR:-build-asan}
if [ ! -f "$SANITIZE_DIR/build.ninja" ]; then
  cmake -S . -B "$SANITIZE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESSALY_SANITIZE_CORE_ONLY=ON \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=0 >/dev/null
fi
cmake --build "$SANITIZE_DIR" --parallel "$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$SANITIZE_DIR" --output-on-failure --parallel "$(nproc)" --no-tests=error

# The fuzz targets, built with clang and libFuzzer in a folder of their own
# and each run for 20 s from its seeds, one per core at a time. A crash, leak,
# timeout or broken oracle fails the run.
scripts/fuzz.sh
